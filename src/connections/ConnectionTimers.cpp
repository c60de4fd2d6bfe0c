/*
 * Runs the main-loop timers of the connection manager: a repeating tick that watches which
 * priority application is active, one reconnect monitor each for Skype for Business and Teams, and
 * the Teams token refresh timer. A timer id of zero means no timer runs, and stop() keeps that
 * rule. The operations and the reachability check can be replaced from other threads under mutex_
 * and are copied out before use, so calls into them run without the lock. The object registers
 * itself as the reconnect monitor of the two connections and unregisters before stopping its
 * timers.
 */
#include "connections/ConnectionTimers.h"

#include <fstream>
#include <sstream>

#include "connections/ConnectionSelection.h"
#include "connections/ConnectionSet.h"
#include "connections/ManageConnections.h"

namespace {

using C = ConnectionId;
// The order in which the tick compares the winner's name with the connections.
constexpr ConnectionId kTickOrder[] = {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual};

}  // namespace

// Reads a whitespace-separated route table with one header line. It returns nullopt when the file
// cannot be opened or is empty, true at the first row not on lo whose destination field is
// 00000000, and false when no row qualifies.
std::optional<bool> DefaultReachability(const std::filesystem::path& routeTable) {
    std::ifstream in(routeTable);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway;
        // A row with fewer than three fields is skipped, not treated as an error.
        if (!(fields >> iface >> destination >> gateway)) continue;
        if (iface != "lo" && destination == "00000000") return true;
    }
    return false;
}

ConnectionTimers::ConnectionTimers(MainLoop& loop, ManageConnections& manager, ConnectionSet& connections,
                                   ConnectionSelection& selection)
    : loop_(loop), manager_(manager), connections_(connections), selection_(selection), reachability_([] {
          // Called with no argument, so the route table path is the default given where
          // DefaultReachability is declared.
          return DefaultReachability();
      }) {
    // Only these two connections get a reconnect monitor; the destructor undoes exactly this set.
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
    if (timer != 0) loop_.stopTimer(timer);
    timer = 0;
}

void ConnectionTimers::startPriorityTimer() {
    stop(priorityTimer_);
    priorityTimer_ =
        loop_.startTimer(kPriorityInterval, true, [this] { timerMonitorHighPriorityApp_Tick(); });
}

// Refreshes the device statuses of at most one connection, and only when the active priority
// application differs from the one seen at the last tick; the first connection in kTickOrder whose
// display name equals it is the one refreshed.
void ConnectionTimers::timerMonitorHighPriorityApp_Tick() {
    previous_ = current_;
    current_ = selection_.FindActivePriorityApplication();
    if (previous_ == current_) return;
    for (ConnectionId id : kTickOrder) {
        if (*current_ != selection_.displayName(id)) continue;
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

// Connections without a monitor are ignored; the start goes through runSync, so the timer id is
// changed only by work the main loop runs.
void ConnectionTimers::startReconnectMonitor(ConnectionId id) {
    if (hasMonitor(id)) loop_.runSync([this, id] { startMonitor(id); });
}

void ConnectionTimers::stopReconnectMonitor(ConnectionId id) {
    if (hasMonitor(id)) loop_.runSync([this, id] { stopMonitor(id); });
}

bool ConnectionTimers::isMonitorRunning(ConnectionId id) const {
    // Any connection other than Sfb and Teams reads as not running.
    return (id == ConnectionId::Sfb ? sfbTimer_ : id == ConnectionId::Teams ? teamsTimer_ : 0) != 0;
}

// A tick retries only when the manager records "Yes" for the last try, operations are installed
// and no connection thread is running; otherwise it does nothing.
void ConnectionTimers::monitorElapses(ConnectionId id) {
    if (manager_.triedLastTime(id) != "Yes") return;
    auto ops = operations();
    if (!ops || ops->isConnectionThreadRunning(id)) return;
    ops->refreshServerConnection(id);
}

void ConnectionTimers::starttimerTeamsRefreshAccessToken() {
    stop(tokenTimer_);
    auto ops = operations();
    // The interval is in seconds and comes from the operations; with no operations it is 0, so no
    // timer starts and any earlier timer stays stopped.
    const std::int64_t seconds = ops ? ops->teamsRefreshTokenTimerInterval() : 0;
    if (seconds <= 0) return;  // a zero interval would fire without pause
    tokenTimer_ = loop_.startTimer(std::chrono::seconds(seconds), true,
                                   [this] { ontimerTeamsRefreshAccessTokenElapses(); });
}

void ConnectionTimers::stoptimerTeamsRefreshAccessToken() { stop(tokenTimer_); }

void ConnectionTimers::ontimerTeamsRefreshAccessTokenElapses() {
    if (auto ops = operations()) ops->processTeamsRefreshTokenRequest();
}

void ConnectionTimers::StopTimers() {
    stop(priorityTimer_);
    stop(sfbTimer_);
    stop(teamsTimer_);
    stop(tokenTimer_);
}

// Copies the check under the lock and calls it outside it; no check, or a check that cannot tell
// (nullopt), counts as reachable.
bool ConnectionTimers::isNetworkAvailable() const {
    ReachabilityCheck check;
    {
        std::lock_guard lock(mutex_);
        check = reachability_;
    }
    if (!check) return true;
    return check().value_or(true);
}

void ConnectionTimers::UpdateNamePlateText() {
    // Does nothing while no nameplate callback is set.
    if (nameplate_) nameplate_();
}
