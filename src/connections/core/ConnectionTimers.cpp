/*
 * Runs the connections' main-loop timers and answers whether the network has a default route. The
 * timers are the priority-application check, one reconnect monitor each for Sfb and Teams, and the
 * Teams token refresh. A timer id of 0 means no timer, and stop() restores 0 after stopping one.
 * The object registers itself as the reconnect monitor of the Sfb and Teams connections while it
 * lives. The operations and the reachability check sit behind mutex_ and are copied out before
 * use.
 */
#include "connections/core/ConnectionTimers.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "connections/core/ManageConnections.h"
#include "connections/core/PresenceSource.h"
#include "connections/core/PriorityApplicationFinder.h"

namespace {

using C = ConnectionId;
// The order in which the tick compares the winner's name with the connections.
constexpr ConnectionId kTickOrder[] = {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual};

// Bits tested in the Flags column of a route line.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// A hex field of a routing table; 0 when it is not one.
unsigned long HexField(const std::string& text) {
    unsigned long value = 0;
    // Base 16 with the whole text consumed: "0003" gives 3, while "00G1", an empty text or an
    // overflow gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Whether a routing table holds a default route: nothing when it cannot be read.
// skipHeader: the IPv4 table starts with a line of column names.
template <class IsDefault>
std::optional<bool> HasDefaultRoute(const std::filesystem::path& table, bool skipHeader,
                                    IsDefault isDefault) {
    // An unopenable table, or a header-skipping table with no lines at all, gives nothing; the
    // first default line found gives true.
    std::ifstream in(table);
    if (!in) return std::nullopt;
    std::string line;
    if (skipHeader && !std::getline(in, line)) return std::nullopt;
    while (std::getline(in, line))
        if (isDefault(line)) return true;
    return false;
}

// Iface Destination Gateway Flags ...: destination 0.0.0.0, route up.
bool IsIpv4Default(const std::string& line) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    // A line with fewer than four fields is never a default route.
    if (!(fields >> iface >> destination >> gateway >> flags)) return false;
    // Loopback is excluded; a line "eth0 00000000 ... 0003" counts because 3 & 1 is set.
    return iface != "lo" && destination == "00000000" && (HexField(flags) & kRouteUp) != 0;
}

// Destination, prefix length, source, source prefix length, next hop, metric, references, use,
// flags, device: ::/0, route up and not a reject route.
bool IsIpv6Default(const std::string& line) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, references, use, flags, iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> references >>
          use >> flags >> iface))
        return false;
    // Flags "0001" pass, while "0201" is up but marked reject and does not count.
    const unsigned long bits = HexField(flags);
    return iface != "lo" && destination == std::string(32, '0') && prefix == "00" && (bits & kRouteUp) != 0 &&
           (bits & kRouteReject) == 0;
}

}  // namespace

std::optional<bool> DefaultReachability(const std::filesystem::path& routeTable,
                                        const std::filesystem::path& ipv6RouteTable) {
    const std::optional<bool> v4 = HasDefaultRoute(routeTable, true, IsIpv4Default);
    const std::optional<bool> v6 = HasDefaultRoute(ipv6RouteTable, false, IsIpv6Default);
    // One table with a default route is enough; nothing is returned only when both tables are
    // unreadable, so v4 false with v6 unreadable gives false.
    if (v4 == true || v6 == true) return true;
    if (!v4 && !v6) return std::nullopt;
    return false;
}

ConnectionTimers::ConnectionTimers(MainLoop& loop, ManageConnections& manager,
                                   ConnectionDirectory& connections, PriorityApplicationFinder& priority)
    : loop_(loop), manager_(manager), connections_(connections), priority_(priority), reachability_([] {
          return DefaultReachability();
      }) {
    // Only Sfb and Teams get this object as their reconnect monitor; the destructor clears it
    // before the timers stop, so neither connection keeps a pointer to the destroyed object.
    for (ConnectionId id : {ConnectionId::Sfb, ConnectionId::Teams})
        connections_.connection(id).setReconnectMonitor(this);
}

ConnectionTimers::~ConnectionTimers() {
    for (ConnectionId id : {ConnectionId::Sfb, ConnectionId::Teams})
        connections_.connection(id).setReconnectMonitor(nullptr);
    StopTimers();
}

void ConnectionTimers::setOperations(std::shared_ptr<ConnectOperations> operations) {
    std::lock_guard lock(mutex_);
    // Callers of operations() get their own copy of the pointer, so replacing it here does not
    // destroy an object mid-call.
    operations_ = std::move(operations);
}

std::shared_ptr<ConnectOperations> ConnectionTimers::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

void ConnectionTimers::setReachabilityCheck(ReachabilityCheck check) {
    std::lock_guard lock(mutex_);
    reachability_ = std::move(check);
}

void ConnectionTimers::stop(MainLoop::TimerId& timer) {
    // Calling this on a timer that has already stopped only leaves it at 0.
    if (timer != 0) loop_.stopTimer(timer);
    timer = 0;
}

void ConnectionTimers::startPriorityTimer() {
    // Stopping first keeps a restart from leaving two repeating timers.
    stop(priorityTimer_);
    priorityTimer_ =
        loop_.startTimer(kPriorityInterval, true, [this] { timerMonitorHighPriorityApp_Tick(); });
}

void ConnectionTimers::timerMonitorHighPriorityApp_Tick() {
    // Only a change in the found application between two ticks acts.
    previous_ = current_;
    current_ = priority_.FindActivePriorityApplication();
    if (previous_ == current_) return;
    // The first connection in kTickOrder whose display name equals the application refreshes all
    // its lights, and no later one does.
    for (ConnectionId id : kTickOrder) {
        if (*current_ != priority_.displayName(id)) continue;
        connections_.connection(id).UpdateKelsaForStatusForAllDevicesConfigured();
        return;
    }
}

void ConnectionTimers::startMonitor(ConnectionId id) {
    // One monitor per connection: the one started before would keep reconnecting after a stop.
    MainLoop::TimerId& timer = monitorTimer(id);
    stop(timer);
    timer = loop_.startTimer(kMonitorInterval, true, [this, id] { monitorElapses(id); });
}

void ConnectionTimers::stopMonitor(ConnectionId id) { stop(monitorTimer(id)); }

void ConnectionTimers::startReconnectMonitor(ConnectionId id) {
    // Ids without a monitor do nothing; runSync lets a connection's own thread call this and wait
    // until the main loop has made the change.
    if (hasMonitor(id)) loop_.runSync([this, id] { startMonitor(id); });
}

void ConnectionTimers::stopReconnectMonitor(ConnectionId id) {
    if (hasMonitor(id)) loop_.runSync([this, id] { stopMonitor(id); });
}

bool ConnectionTimers::isMonitorRunning(ConnectionId id) const {
    // Sfb and Teams read their own timer, and every other id reports false.
    return (id == ConnectionId::Sfb ? sfbTimer_ : id == ConnectionId::Teams ? teamsTimer_ : 0) != 0;
}

void ConnectionTimers::monitorElapses(ConnectionId id) {
    // A reconnect is tried only when the last attempt's word is "Yes", operations are set and no
    // connection thread is running.
    if (manager_.triedLastTime(id) != "Yes") return;
    auto ops = operations();
    if (!ops || ops->isConnectionThreadRunning(id)) return;
    // A refused sign-in is not tried again on its own: each try could count towards a lock-out.
    if (ops->automaticSignInStopped(id)) return;
    ops->refreshServerConnection(id);
}

void ConnectionTimers::starttimerTeamsRefreshAccessToken() {
    stop(tokenTimer_);
    auto ops = operations();
    // With no operations the interval is 0 and no timer starts, but the old timer has already been
    // stopped.
    const std::int64_t seconds = ops ? ops->teamsRefreshTokenTimerInterval() : 0;
    if (seconds <= 0) return;  // a zero interval would fire without pause
    tokenTimer_ = loop_.startTimer(std::chrono::seconds(seconds), true,
                                   [this] { ontimerTeamsRefreshAccessTokenElapses(); });
}

void ConnectionTimers::stoptimerTeamsRefreshAccessToken() { stop(tokenTimer_); }

void ConnectionTimers::ontimerTeamsRefreshAccessTokenElapses() {
    // Until operations are set, the tick does nothing.
    if (auto ops = operations()) ops->processTeamsRefreshTokenRequest();
}

void ConnectionTimers::StopTimers() {
    stop(priorityTimer_);
    stop(sfbTimer_);
    stop(teamsTimer_);
    stop(tokenTimer_);
}

bool ConnectionTimers::isNetworkAvailable() const {
    ReachabilityCheck check;
    {
        std::lock_guard lock(mutex_);
        check = reachability_;
    }
    // The check is copied under the lock and run outside it, so a slow check does not hold mutex_;
    // no check, or unreadable tables, count as unavailable.
    if (!check) return false;
    return check().value_or(false);
}

void ConnectionTimers::UpdateNamePlateText() {
    // With no nameplate callback set, this does nothing.
    if (nameplate_) nameplate_();
}
