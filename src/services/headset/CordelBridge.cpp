/*
 * Keeps the headset connection state and passes each headset event on as a user status plus a log
 * line, through two links that cut() can drop. The links and the state have separate mutexes that
 * are never held together: callEnded reads the state before report takes linkMutex_.
 */
#include "services/headset/CordelBridge.h"

#include "core/SystemLog.h"

namespace {
constexpr const char* kAttached = "HeadsetAttached";
constexpr const char* kDetached = "HeadsetDetached";
}  // namespace

// Taking linkMutex_ waits for any report already under way, so once this returns no setter or log
// call can run.
void CordelBridge::cut() {
    std::lock_guard lock(linkMutex_);
    setStatus_ = nullptr;
    log_ = nullptr;
}

void CordelBridge::writeLog(const std::string& line) {
    std::lock_guard lock(linkMutex_);
    if (log_) log_->write(line);
}

// The setter runs while linkMutex_ is held, so it must not call back into report, writeLog or cut.
void CordelBridge::report(const std::optional<std::string>& status, const char* line) {
    std::lock_guard lock(linkMutex_);
    if (setStatus_) setStatus_(status);
    if (log_) log_->write(line);
}

void CordelBridge::isAttached() {
    report(kAttached, "WE ARE ATTACHED");
    std::lock_guard lock(mutex_);
    headsetConnectionState_ = kAttached;
}

void CordelBridge::isDetached() {
    report(kDetached, "WE ARE DETACHED");
    std::lock_guard lock(mutex_);
    headsetConnectionState_ = kDetached;
}

void CordelBridge::callIncoming() { report("IncomingCall", "WE ARE INCOMING CALL!"); }

void CordelBridge::callOngoing() { report("OnCall", "WE ARE IN AN ONGOING CALL!"); }

void CordelBridge::callEnded() { report(headsetConnectionState(), "WE HAVE FINISHED CALL!"); }

// This only fills an empty state. Seeding after isDetached keeps HeadsetDetached.
void CordelBridge::seedHeadsetState(const std::string& state) {
    std::lock_guard lock(mutex_);
    if (!headsetConnectionState_) headsetConnectionState_ = state;
}

std::optional<std::string> CordelBridge::headsetConnectionState() const {
    std::lock_guard lock(mutex_);
    return headsetConnectionState_;
}
