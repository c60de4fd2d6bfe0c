#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectionTable.h"
#include "connections/core/ReconnectMonitor.h"
#include "core/MainLoop.h"

class ConnectionDirectory;
class ManageConnections;
class PriorityApplicationFinder;

// Whether the network can be reached: true or false, or nothing when it cannot tell.
using ReachabilityCheck = std::function<std::optional<bool>()>;

// The main window's periodic work on the main loop: the 5 s priority tick, which has a new
// winner show its status again; the 10 s monitors that reconnect Skype for Business and Teams
// while the user's last request stands, no connection thread runs and the connection has not
// stopped signing in on its own after a refusal; the Teams token-refresh
// timer. Also the network test the connection threads make before they connect, and the
// nameplate text refresh. Main thread, except isNetworkAvailable and the ReconnectMonitor calls
// (any thread).
//
// The timers are the reconnect monitor of the Skype for Business and Teams connections from
// construction to destruction, so switching either on or off starts or stops its monitor.
class ConnectionTimers final : public ReconnectMonitor {
public:
    static constexpr std::chrono::milliseconds kPriorityInterval{5000};
    static constexpr std::chrono::milliseconds kMonitorInterval{10000};

    ConnectionTimers(MainLoop& loop, ManageConnections& manager, ConnectionDirectory& connections,
                     PriorityApplicationFinder& priority);
    ~ConnectionTimers() override;
    ConnectionTimers(const ConnectionTimers&) = delete;
    ConnectionTimers& operator=(const ConnectionTimers&) = delete;

    void setOperations(std::shared_ptr<ConnectOperations> operations);
    // Replaces the network test (default: DefaultReachability).
    void setReachabilityCheck(ReachabilityCheck check);
    // What refreshes the name displays' text (the nameplate logic's sender); nothing until set.
    void setNamePlateTextUpdater(std::function<void()> updater) { nameplate_ = std::move(updater); }

    // ---- The priority timer: started once by start-up, stopped at quit.
    void startPriorityTimer();
    void timerMonitorHighPriorityApp_Tick();
    // The winner names of the previous and the latest tick; nothing before the first.
    std::optional<std::string> previousHighPriorityConnection() const { return previous_; }
    std::optional<std::string> currentHighPriorityConnection() const { return current_; }

    // ---- Reconnect monitors. A start replaces (and stops) the monitor started before it.
    void starttimerMonitorSfbServerConnection() { startMonitor(ConnectionId::Sfb); }
    void stoptimerMonitorSfbServerConnection() { stopMonitor(ConnectionId::Sfb); }
    void starttimerMonitorTeamsServerConnection() { startMonitor(ConnectionId::Teams); }
    void stoptimerMonitorTeamsServerConnection() { stopMonitor(ConnectionId::Teams); }
    void onTimerMonitorSfbServerConnectionElapses() { monitorElapses(ConnectionId::Sfb); }
    void onTimerMonitorTeamsServerConnectionElapses() { monitorElapses(ConnectionId::Teams); }
    bool isMonitorRunning(ConnectionId id) const;
    // ReconnectMonitor: the monitor of Sfb or Teams, on the main thread (others nothing).
    void startReconnectMonitor(ConnectionId id) override;
    void stopReconnectMonitor(ConnectionId id) override;

    // ---- Teams token refresh, at the Teams connection's interval (no timer for an interval of 0
    // or less). A start replaces the timer started before it.
    void starttimerTeamsRefreshAccessToken();
    void stoptimerTeamsRefreshAccessToken();
    void ontimerTeamsRefreshAccessTokenElapses();
    bool isTokenRefreshRunning() const { return tokenTimer_ != 0; }

    // Quit: stops the priority, monitor and token timers.
    void StopTimers();

    // Whether the network is reachable; a check that cannot tell counts as not reachable.
    bool isNetworkAvailable() const;
    void UpdateNamePlateText();

private:
    std::shared_ptr<ConnectOperations> operations() const;
    void startMonitor(ConnectionId id);
    void stopMonitor(ConnectionId id);
    void monitorElapses(ConnectionId id);
    MainLoop::TimerId& monitorTimer(ConnectionId id) {
        return id == ConnectionId::Sfb ? sfbTimer_ : teamsTimer_;
    }
    void stop(MainLoop::TimerId& timer);

    MainLoop& loop_;
    ManageConnections& manager_;
    ConnectionDirectory& connections_;
    PriorityApplicationFinder& priority_;
    std::function<void()> nameplate_;
    static bool hasMonitor(ConnectionId id) { return id == ConnectionId::Sfb || id == ConnectionId::Teams; }

    mutable std::mutex mutex_;  // guards the operations and the reachability check
    std::shared_ptr<ConnectOperations> operations_;
    ReachabilityCheck reachability_;

    MainLoop::TimerId priorityTimer_ = 0;
    MainLoop::TimerId sfbTimer_ = 0;
    MainLoop::TimerId teamsTimer_ = 0;
    MainLoop::TimerId tokenTimer_ = 0;
    std::optional<std::string> previous_;
    std::optional<std::string> current_;
};

// Whether the IPv4 or the IPv6 routing table (the proc route files) holds a default route: true
// when either does, false when neither does, nothing when neither table can be read.
std::optional<bool> DefaultReachability(const std::filesystem::path& routeTable = "/proc/net/route",
                                        const std::filesystem::path& ipv6RouteTable = "/proc/net/ipv6_route");
