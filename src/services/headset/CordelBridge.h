#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class SystemLog;

// Turns the headset events that matter into the hub connection's user status: each report gives
// the connection a user status and has it map that status.
class CordelBridge {
public:
    // Gives the hub connection a user status (none: a call ended before any headset state was
    // known) and maps it.
    using StatusSetter = std::function<void(const std::optional<std::string>& userStatus)>;

    CordelBridge(StatusSetter setStatus, SystemLog& log) : setStatus_(std::move(setStatus)), log_(&log) {}

    // Cuts the bridge off from the connection and the log (any thread): a report after it reaches
    // neither, and a report under way ends first. For a hub thread that outlives its service.
    void cut();
    // A line of the hub's own to the log, unless cut.
    void writeLog(const std::string& line);

    void isAttached();
    void isDetached();
    void callIncoming();
    void callOngoing();
    // Back to the headset state last reported.
    void callEnded();
    // The headset state known without a report (the device is there but sends no events);
    // a state already reported stays.
    void seedHeadsetState(const std::string& state);
    std::optional<std::string> headsetConnectionState() const;

private:
    void report(const std::optional<std::string>& status, const char* line);

    std::mutex linkMutex_;  // guards the two links below
    StatusSetter setStatus_;
    SystemLog* log_;
    mutable std::mutex mutex_;
    std::optional<std::string> headsetConnectionState_;
};
