/*
 * Drives KelsaAppDelegate through launch, sleep, wake, reopen and quit, using a FakePowerMonitor,
 * a DebugLog in a temporary folder and an output stream, and records which KelsaAppHooks ran and
 * in what order. Each test sets only the hooks it watches, and any hook left unset is skipped. The
 * tests check that a failing power step or a throwing hook is written to the debug log, tagged
 * with its phase and hook name, while the later steps still run. They also check that sleep and
 * wake notices go both to the stream and to the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/KelsaAppDelegate.h"
#include "support/DebugLogText.h"
#include "support/FakePowerMonitor.h"
#include "support/TempFolder.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Members are built in declaration order, so the temporary folder exists before the DebugLog that
// keeps its file there.
class KelsaAppDelegateTest : public ::testing::Test {
protected:
    // The log's messages as DebugLogMessages reads them from the log file; tests compare the whole
    // text or search it for a line.
    std::string logText() const { return DebugLogMessages(log.logFile()); }
    // A hook that records its name, for the order of a sequence.
    std::function<void()> step(const std::string& name) {
        return [this, name] { calls.push_back(name); };
    }

    TempFolder folder;
    DebugLog log{folder.path()};
    FakePowerMonitor power;
    std::ostringstream out;
    // Hook names in the order they ran; ElementsAre checks fail on any extra, missing or reordered
    // call.
    std::vector<std::string> calls;
};

TEST_F(KelsaAppDelegateTest, LaunchTakesTheActivityObservesStartsAFreshLogThenInitializes) {
    // An old message written first, so that Initialize can tell whether launch started the log
    // afresh before calling it.
    log.CreateLogFile();
    log.WriteToLogFile("from the last run");
    KelsaAppHooks hooks;
    hooks.Initialize = [&] {
        // The log is already fresh when the controller starts.
        calls.push_back(logText().empty() ? "Initialize on a fresh log" : "Initialize on an old log");
    };
    KelsaAppDelegate delegate(power, log, hooks, out);
    delegate.applicationDidFinishLaunching();

    // Launch asks the power monitor for exactly one activity, with this reason, and registers the
    // sleep and wake observers once.
    EXPECT_THAT(power.activityReasons, ElementsAre("receiving OSC messages"));
    EXPECT_TRUE(delegate.activity());
    EXPECT_EQ(power.observeCalls, 1);
    EXPECT_THAT(calls, ElementsAre("Initialize on a fresh log"));
}

TEST_F(KelsaAppDelegateTest, FailingLaunchStepsAreLoggedInTheNewLogAndTheRestStillRuns) {
    // Both power steps fail, yet their reports survive the fresh log and Initialize still runs.
    power.activityProblem = "no login manager";
    power.observeProblem = "no system bus";
    bool initialized = false;
    KelsaAppHooks hooks;
    hooks.Initialize = [&] { initialized = true; };
    KelsaAppDelegate delegate(power, log, hooks, out);
    delegate.applicationDidFinishLaunching();

    EXPECT_TRUE(initialized);
    // With the activity refused, the delegate reports holding none.
    EXPECT_FALSE(delegate.activity());
    // Reported before the log was started afresh, yet kept.
    EXPECT_EQ(logText(),
              "KelsaAppDelegate: launch: process activity failed: no login manager\n"
              "KelsaAppDelegate: launch: sleep and wake observers failed: no system bus\n");
}

TEST_F(KelsaAppDelegateTest, ThrowingInitializeIsLoggedAndLeavesTheDelegateWorking) {
    KelsaAppHooks hooks;
    // A throwing Initialize must not stop the sleep observer, which still calls
    // SetPowerModeSleep(true) afterwards.
    hooks.Initialize = [] { throw std::runtime_error("resource folder missing"); };
    hooks.SetPowerModeSleep = [&](bool sleeping) { calls.push_back(sleeping ? "sleep flag" : "awake flag"); };
    KelsaAppDelegate delegate(power, log, hooks, out);
    delegate.applicationDidFinishLaunching();
    power.fireSleep();

    EXPECT_THAT(logText(),
                HasSubstr("KelsaAppDelegate: launch: Initialize failed: resource folder missing\n"));
    EXPECT_THAT(calls, ElementsAre("sleep flag"));
}

TEST_F(KelsaAppDelegateTest, SleepAndWakeRunInOrderWithRediscoveryBeforeRestore) {
    KelsaAppHooks hooks;
    hooks.SetPowerModeSleep = [&](bool sleeping) { calls.push_back(sleeping ? "sleep flag" : "awake flag"); };
    hooks.OnSystemSleep = step("connections sleep");
    // Rediscovery throws on wake, yet RestoreOnResume still runs after it and the failure is
    // logged under "wake:".
    hooks.RediscoverLights = [&] { throw std::runtime_error("no udev"); };
    hooks.RestoreOnResume = step("connections restore");
    KelsaAppDelegate delegate(power, log, hooks, out);
    delegate.applicationDidFinishLaunching();

    power.fireSleep();
    power.fireWake();

    // A failed rediscovery does not keep the connections from restoring.
    EXPECT_THAT(calls, ElementsAre("sleep flag", "connections sleep", "awake flag", "connections restore"));
    EXPECT_EQ(out.str(),
              "KelsaAppDelegate: Received Sleep Notification\n"
              "KelsaAppDelegate: Received Wake Notification\n");
    // Each notice ends with an extra blank line in the log, unlike the stream, and the rediscovery
    // failure follows the wake notice.
    EXPECT_EQ(logText(),
              "KelsaAppDelegate: Received Sleep Notification\n\n"
              "KelsaAppDelegate: Received Wake Notification\n\n"
              "KelsaAppDelegate: wake: RediscoverLights failed: no udev\n");
}

TEST_F(KelsaAppDelegateTest, WakeRediscoversBeforeRestoring) {
    KelsaAppHooks hooks;
    hooks.SetPowerModeSleep = [&](bool sleeping) { calls.push_back(sleeping ? "sleep flag" : "awake flag"); };
    hooks.RediscoverLights = step("rediscover");
    hooks.RestoreOnResume = step("connections restore");
    KelsaAppDelegate delegate(power, log, hooks, out);
    // Called directly without a launch, the wake path still runs its three hooks in order.
    delegate.receiveWakeNotification();
    EXPECT_THAT(calls, ElementsAre("awake flag", "rediscover", "connections restore"));
}

TEST_F(KelsaAppDelegateTest, QuitRunsEveryStepInOrderEvenAfterAFailureAndSaysSoLast) {
    KelsaAppHooks hooks;
    hooks.SaveConfigSettings = step("save");
    hooks.CleanUpConnectionThreads = step("stop connection blinking");
    // Records first, then throws, so the later quit steps show they run past a failure.
    hooks.DisconnectFromServers = [&] {
        calls.push_back("disconnect");
        throw std::runtime_error("server gone");
    };
    hooks.ExitDexaServer = step("exit hub");
    hooks.BeginShutdown = step("shutting down");
    hooks.ResetKelsaDevices = step("reset lights");
    hooks.ResetNameDisplayText = step("clear name displays");
    hooks.CleanupAllThreads = step("stop all blinking");
    // No StopTimers hook: a missing step is skipped.
    hooks.ReleaseDevices = step("release HID");
    KelsaAppDelegate delegate(power, log, hooks, out);
    delegate.applicationWillTerminate();

    EXPECT_THAT(calls,
                ElementsAre("save", "stop connection blinking", "disconnect", "exit hub", "shutting down",
                            "reset lights", "clear name displays", "stop all blinking", "release HID"));
    // Only this line reaches the stream; the DisconnectFromServers failure goes to the log
    // instead.
    EXPECT_EQ(out.str(), "Kelsa: App quits\n");
    EXPECT_THAT(logText(), HasSubstr("KelsaAppDelegate: quit: DisconnectFromServers failed: server gone\n"));
}

TEST_F(KelsaAppDelegateTest, ReopenRunsTheHandlingAndAlwaysAnswersYes) {
    KelsaAppHooks hooks;
    hooks.HandleReopen = step("reopen");
    KelsaAppDelegate delegate(power, log, hooks, out);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_THAT(calls, ElementsAre("reopen"));
    // With no hooks at all, reopen still answers true.
    KelsaAppDelegate without(power, log, {}, out);
    EXPECT_TRUE(without.applicationShouldHandleReopen());
}

}  // namespace
