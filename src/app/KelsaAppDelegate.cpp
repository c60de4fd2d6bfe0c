/*
 * Runs the application's lifecycle events as named steps under GuardedSteps; each step calls the
 * controller's hook when that hook is set, and problems are written to the debug log. During
 * launch, lines are buffered until the log has been recreated. Sleep, wake, reopen and quit write
 * straight to the log. Quit walks a fixed table of hooks in order and ends with a line on the
 * output stream.
 */
#include "app/KelsaAppDelegate.h"

#include <ostream>

#include "core/GuardedSteps.h"

KelsaAppDelegate::KelsaAppDelegate(PowerMonitor& power, DebugLog& log, KelsaAppHooks hooks, std::ostream& out)
    : power_(power), log_(log), hooks_(std::move(hooks)), out_(out) {}

void KelsaAppDelegate::applicationDidFinishLaunching() {
    // The log starts afresh in step 3, so what the first steps report is held until then.
    std::vector<std::string> early;
    bool logReady = false;
    // The sink checks logReady for each line, so the same GuardedSteps object switches from
    // buffering to writing without being rebuilt.
    GuardedSteps steps("KelsaAppDelegate: launch", [&](std::string_view line) {
        if (logReady) {
            log_.WriteToLogFile(line);
        } else {
            early.emplace_back(line);
        }
    });
    steps.run("process activity", [&] {
        auto problem = power_.beginActivity(kActivityReason);
        // activity_ is true only when beginActivity reported no problem; any problem is returned
        // to the step to be reported.
        activity_ = !problem;
        return problem;
    });
    steps.run("sleep and wake observers", [&] {
        return power_.observe([this] { receiveSleepNotification(); }, [this] { receiveWakeNotification(); });
    });
    steps.run("debug log", [&] {
        // Deleting before creating gives each launch an empty log.
        log_.DeleteLogFile();
        log_.CreateLogFile();
    });
    logReady = true;
    // Buffered lines are replayed in the order they arrived, before Initialize can add its own.
    for (const auto& line : early) log_.WriteToLogFile(line);
    steps.run("Initialize", [&] { call(hooks_.Initialize); });
}

void KelsaAppDelegate::receiveSleepNotification() {
    say("KelsaAppDelegate: Received Sleep Notification\n");
    GuardedSteps steps("KelsaAppDelegate: sleep",
                       [this](std::string_view line) { log_.WriteToLogFile(line); });
    // The flag is set before OnSystemSleep, so light updates stand still while the connections
    // react.
    steps.run("SetPowerModeSleep", [&] {
        if (hooks_.SetPowerModeSleep) hooks_.SetPowerModeSleep(true);
    });
    steps.run("OnSystemSleep", [&] { call(hooks_.OnSystemSleep); });
}

void KelsaAppDelegate::receiveWakeNotification() {
    say("KelsaAppDelegate: Received Wake Notification\n");
    GuardedSteps steps("KelsaAppDelegate: wake",
                       [this](std::string_view line) { log_.WriteToLogFile(line); });
    // The flag is cleared first, so the rediscovery and the restore below can update the lights.
    steps.run("SetPowerModeSleep", [&] {
        if (hooks_.SetPowerModeSleep) hooks_.SetPowerModeSleep(false);
    });
    steps.run("RediscoverLights", [&] { call(hooks_.RediscoverLights); });
    steps.run("RestoreOnResume", [&] { call(hooks_.RestoreOnResume); });
}

bool KelsaAppDelegate::applicationShouldHandleReopen() {
    GuardedSteps steps("KelsaAppDelegate: reopen",
                       [this](std::string_view line) { log_.WriteToLogFile(line); });
    steps.run("HandleReopen", [&] { call(hooks_.HandleReopen); });
    return true;
}

void KelsaAppDelegate::applicationWillTerminate() {
    GuardedSteps steps("KelsaAppDelegate: quit",
                       [this](std::string_view line) { log_.WriteToLogFile(line); });
    // The table holds pointers into the const hooks_, which lives as long as the delegate.
    // BeginShutdown must stay before ResetKelsaDevices so that no update holds a slot during the
    // reset.
    const std::pair<const char*, const std::function<void()>*> sequence[] = {
        {"SaveConfigSettings", &hooks_.SaveConfigSettings},
        {"CleanUpConnectionThreads", &hooks_.CleanUpConnectionThreads},
        {"DisconnectFromServers", &hooks_.DisconnectFromServers},
        {"ExitDexaServer", &hooks_.ExitDexaServer},
        {"BeginShutdown", &hooks_.BeginShutdown},
        {"ResetKelsaDevices", &hooks_.ResetKelsaDevices},
        {"ResetNameDisplayText", &hooks_.ResetNameDisplayText},
        {"CleanupAllThreads", &hooks_.CleanupAllThreads},
        {"StopTimers", &hooks_.StopTimers},
        {"ReleaseDevices", &hooks_.ReleaseDevices},
    };
    // Each step captures its hook pointer by value; call skips an empty hook.
    for (const auto& [name, hook] : sequence) steps.run(name, [hook] { call(*hook); });
    // Printed after all steps, including any that failed.
    out_ << "Kelsa: App quits\n" << std::flush;
}

// Writes to the stream, flushed at once, and to the debug log.
void KelsaAppDelegate::say(const std::string& text) {
    out_ << text << std::flush;
    log_.WriteToLogFile(text);
}
