#pragma once
#include <optional>
#include <string>
#include <string_view>

// The points where a connection's own service joins the shared behaviour (sign-in timers, the
// relay client, the bridge plug-in). Every hook does nothing by default.
class ConnectionServiceHooks {
public:
    virtual ~ConnectionServiceHooks() = default;
    // End of InitializeVariables.
    virtual void onInitializeVariables() {}
    // Start of EnableApplicationConnection, before the flag is set.
    virtual void beforeEnable() {}
    // End of EnableApplicationConnection, after the lights show the status.
    virtual void afterEnable() {}
    // Start of DisableApplicationConnection.
    virtual void beforeDisable() {}
    // In DisableApplicationConnection after the flag is cleared, before its lights are reset.
    virtual void beforeDisableReset() {}
    // A row of the connection's activity table was selected on its page (after the checks that
    // let the selection count).
    virtual void onActivityRowSelected(int /*row*/) {}
    // The status word for a user status; nothing keeps the connection's plain reading (a status
    // word of its own passes, anything else is "Offline"). Called on the service's thread.
    virtual std::optional<std::string> mapUserStatus(std::string_view /*userStatus*/) { return std::nullopt; }
};
