#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/PowerMonitor.h"

// What the application delegate asks of the main window controller. An empty entry is skipped.
struct KelsaAppHooks {
    // Launch: the controller's start-up.
    std::function<void()> Initialize;

    // Sleep: the sleep flag that makes light updates stand still, then the connections.
    std::function<void(bool)> SetPowerModeSleep;
    std::function<void()> OnSystemSleep;
    // Wake (after the flag was cleared): the lights are discovered again before any connection
    // restores its status.
    std::function<void()> RediscoverLights;
    std::function<void()> RestoreOnResume;

    // A later launch handed over to this one.
    std::function<void()> HandleReopen;

    // Quit, in this order.
    std::function<void()> SaveConfigSettings;
    std::function<void()> CleanUpConnectionThreads;  // blinking of the Sfb, Teams, Cjab, manual lights
    std::function<void()> DisconnectFromServers;     // Sfb, Teams, Cjab
    std::function<void()> ExitDexaServer;
    // From here light updates return at once, so no update holds a slot while the lights are
    // reset (no lock is ever released by a thread that does not hold it).
    std::function<void()> BeginShutdown;
    std::function<void()> ResetKelsaDevices;
    std::function<void()> ResetNameDisplayText;
    std::function<void()> CleanupAllThreads;
    std::function<void()> StopTimers;  // not the update timer
    std::function<void()> ReleaseDevices;
};

// The application delegate: launch, sleep and wake, reopen and quit, all on the main thread.
// Each step runs in its own guard: a failing step is logged and the rest still run.
class KelsaAppDelegate {
public:
    static constexpr const char* kActivityReason = "receiving OSC messages";

    // power, log and out must outlive the delegate.
    KelsaAppDelegate(PowerMonitor& power, DebugLog& log, KelsaAppHooks hooks, std::ostream& out);

    void applicationDidFinishLaunching();
    void receiveSleepNotification();
    void receiveWakeNotification();
    // Always answers true.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    bool activity() const { return activity_; }

private:
    void say(const std::string& text);
    static void call(const std::function<void()>& hook) {
        if (hook) hook();
    }

    PowerMonitor& power_;
    DebugLog& log_;
    const KelsaAppHooks hooks_;
    std::ostream& out_;
    bool activity_ = false;
};
