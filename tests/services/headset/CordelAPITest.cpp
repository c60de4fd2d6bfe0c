/*
 * Tests the console client of the headset SDK against the simulated SDK, loaded through
 * CordelRuntime. Console input is text written into a pipe before the client starts, and the
 * client's listener runs on a jthread of its own. Each test checks what the simulator recorded,
 * what the console printed and what the bridge reported. start() reconfigures the simulator, which
 * clears its record, and finish() joins the thread under a guard.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <source_location>
#include <sstream>
#include <string>
#include <thread>

#include "SimCordelSdk.h"
#include "services/headset/CordelAPI.h"
#include "services/headset/CordelRuntime.h"
#include "support/HangGuard.h"
#include "support/Patience.h"
#include "support/RecordingSystemLog.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The SDK client over the simulated SDK, its console on a pipe, on a hub thread of its own.
class CordelClient : public ::testing::Test {
protected:
    // A failed load is only reported, not fatal. input[0] is the pipe's read end, given to the
    // client, and input[1] is the write end, kept by the test.
    CordelClient() {
        std::string error;
        runtime = CordelRuntime::load(SimCordelSdk::path(), error);
        EXPECT_TRUE(runtime) << error;
        EXPECT_EQ(::pipe(input), 0);
    }
    // The hub thread is stopped and joined before either pipe end is closed, because it reads
    // input[0].
    ~CordelClient() override {
        if (hub.joinable()) {
            hub.request_stop();
            hub.join();
        }
        closeInput();
        ::close(input[0]);
    }

    // All console lines are written before any reader exists, so a script longer than the pipe's
    // buffer would block this write.
    void start(int missing, bool interactive, const std::string& lines = {}) {
        sim.configure(missing);
        if (!lines.empty()) {
            EXPECT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        }
        client = std::make_unique<CordelAPI>(*runtime, bridge, CordelConsole{input[0], &out, interactive});
        hub = std::jthread([this](std::stop_token stop) { client->startCordelListener(stop); });
    }
    // Closing the write end gives the client end of input on its next read; setting -1 makes a
    // second call do nothing.
    void closeInput() {
        if (input[1] >= 0) ::close(input[1]);
        input[1] = -1;
    }
    // Waits for the hub thread to end (by itself, or after a stop that must wake it).
    void finish(const std::string& what = "the hub thread ends",
                std::source_location where = std::source_location::current()) {
        // The guard, named by `what` and the caller's location, spans the whole join.
        const HangGuard guard(what, kPatience, where);
        hub.join();
    }
    // Copies the simulator's whole record on each call.
    bool hasCalled(const std::string& call) {
        const auto r = sim.record();
        return std::find(r.begin(), r.end(), call) != r.end();
    }

    SimCordelSdk sim;
    std::unique_ptr<CordelRuntime> runtime;
    RecordingSystemLog log;
    std::vector<std::string> reports;  // hub thread only until joined
    // A report without a value is stored as "(none)".
    CordelBridge bridge{
        [this](const std::optional<std::string>& s) { reports.push_back(s.value_or("(none)")); }, log};
    int input[2] = {-1, -1};
    std::ostringstream out;
    std::unique_ptr<CordelAPI> client;
    std::jthread hub;
};

// "terminatecall" followed by "abc" yields id=0, and "incomingcall 12 Bob 1" yields tone=0
// route=1. The nested "exit"s leave the host-command, device and top menus in turn, then the
// client shuts the SDK down.
TEST_F(CordelClient, ConsoleCommandsReachTheSdkAndExitGivesEverythingBack) {
    start(0, true,
          "holdCall\n7\n"
          "holdcall\n"
          "terminatecall\nabc\n"
          "incomingcall\n12\nBob\n1\n"
          "device\nprint\nhostcommand\nmonooff\nmuteon\nexit\ndevicelistener\nincallon\nexit\nexit\n"
          "mutecallon\n"
          "exit\n"
          "\n");
    finish();
    const auto r = sim.record();
    const std::vector<std::string> expected = {
        "HoldCall id=7",    "TerminateCall id=0", "IncomingCall id=12 contact=Bob tone=0 route=1",
        "SetMonoMode 2",    "SetMute 1",          "SetInCallIndication 1",
        "Device.Release",   "MuteCall 1",         "removeSessionManagerEvents",
        "removeCallEvents", "removeCallback",     "Device.Release",
        "Unregister",       "Session.Release",    "ShutDownCordelRuntime"};
    // Only the last entries are compared, so the setup calls before them, such as Register, are
    // not pinned.
    ASSERT_GE(r.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(r.end() - static_cast<std::ptrdiff_t>(expected.size()), r.end()),
              expected)
        << "\"holdcall\" in lower case does nothing; the menus end one by one";
    EXPECT_THAT(r, Contains("takeSessionValue 42"));
    // Exactly one HoldCall, so the lower-case "holdcall" added nothing.
    EXPECT_EQ(std::count(r.begin(), r.end(), "HoldCall id=7"), 1);
    // The simulated device answers 0x2a and 0x1b3e, printed as four-digit hex.
    EXPECT_THAT(out.str(), HasSubstr("* PID:             0x002a\n* VID:             0x1b3e\n"
                                     "* Path:            /dev/hidraw7\n"));
    EXPECT_THAT(out.str(), HasSubstr("Closing application"));
    EXPECT_FALSE(client->listening());
    // After exit, no session, manager or device-listener sink is left registered.
    EXPECT_EQ(sim.sinks(0) + sim.sinks(1) + sim.sinks(2), 0);
    EXPECT_THAT(reports, ElementsAre("HeadsetAttached"));
}

// With NoExtensions the extension getters refuse, so mute and dial tone are dropped, while Ring
// goes through the host command itself and still arrives.
TEST_F(CordelClient, AnExtensionTheDeviceLacksDoesNothing) {
    start(SimCordelMissing::NoExtensions, true,
          "device\nhostcommand\nmuteon\ndialtoneon\nringon\nexit\nexit\nexit\n\n");
    finish();
    EXPECT_FALSE(hasCalled("SetMute 1"));
    EXPECT_FALSE(hasCalled("SetDialTone 1"));
    EXPECT_TRUE(hasCalled("Ring 1"));
}

TEST_F(CordelClient, WhatAMissingPartOfTheSdkLeadsTo) {
    // ends: the client stops by itself; otherwise it keeps listening until stopped. sinks: a
    // manager sink is registered while it listens.
    const struct {
        int missing;
        bool ends;  // the client ends by itself
        std::vector<std::string> reports;
        const char* printed;
        bool sinks;
    } cases[] = {
        {SimCordelMissing::NoSessionManager, true, {}, "Closing application", false},
        {SimCordelMissing::RegisterRefused, true, {}, "Closing application", false},
        {SimCordelMissing::NoCallCommand, true, {}, "Closing application", false},
        {SimCordelMissing::NoActiveDevice,
         false,
         {"HeadsetDetached"},
         "there is no active devices, please attach one then run the app again",
         true},
        {SimCordelMissing::NoListener, false, {}, "failed to get device listener interface", true},
        {SimCordelMissing::ListenerRefuses,
         false,
         {"HeadsetAttached"},
         "failed to register device listener callback",
         true},
    };
    // Every case reuses one fixture: reports and output are cleared here, and start() replaces the
    // simulator's record, client and hub thread.
    for (const auto& c : cases) {
        reports.clear();
        out.str("");
        start(c.missing, false);
        // A client that keeps running must have drained its run loop, be listening and hold one
        // manager sink before it is told to stop.
        if (!c.ends) {
            ASSERT_TRUE(client->runLoop().flush(kPatience)) << c.missing;
            EXPECT_TRUE(client->listening()) << c.missing;
            EXPECT_EQ(sim.sinks(1), 1) << c.missing;
            client->stopCordelListener();
        }
        finish("the hub thread ends (missing part " + std::to_string(c.missing) + ")");
        EXPECT_EQ(reports, c.reports) << c.missing;
        EXPECT_THAT(out.str(), HasSubstr(c.printed)) << c.missing;
        EXPECT_TRUE(hasCalled("ShutDownCordelRuntime")) << c.missing;
        // Unregister follows only a successful Register: with no session manager, or a refused
        // Register, no session ever existed.
        EXPECT_EQ(hasCalled("Unregister"), c.missing != SimCordelMissing::NoSessionManager &&
                                               c.missing != SimCordelMissing::RegisterRefused)
            << c.missing;
        EXPECT_FALSE(client->listening());
        client->stopCordelListener();  // after the end: nothing
    }
}

// Process CPU time, counting all threads, the hub thread included.
double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(CordelClient, AtTheEndOfInputTheHubThreadSleepsInItsQueueUntilStopped) {
    // The write end is closed before start, so the client's first read already hits end of input.
    closeInput();
    start(0, true);
    ASSERT_TRUE(client->runLoop().flush(kPatience));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Over 300 ms of wall time, under 0.1 s of CPU shows the hub thread blocks instead of polling.
    EXPECT_LT(cpuSeconds() - before, 0.1) << "the hub thread spins";
    EXPECT_TRUE(client->listening());

    // Events still reach the bridge while it waits.
    sim.fireCallState(7);
    ASSERT_TRUE(client->runLoop().flush(kPatience));
    // The stop wakes the queue: finish() joins the hub thread, which would otherwise never end.
    client->stopCordelListener();
    finish();
    const std::string printed = out.str();
    // Equal first and last positions mean at most one prompt was printed.
    EXPECT_EQ(printed.find(" > "), printed.rfind(" > ")) << "one prompt, no further reads: " << printed;
    EXPECT_THAT(printed, HasSubstr("OnCallStateChanged Session event"));
    EXPECT_THAT(reports, ElementsAre("HeadsetAttached", "IncomingCall"));
    EXPECT_TRUE(hasCalled("Unregister"));
}

}  // namespace
