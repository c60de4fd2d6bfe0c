#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "SimCordelSdk.h"
#include "connections/ConnectionsFixture.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/HeadsetHubThread.h"
#include "connections/hub/DexaHubService.h"
#include "core/DebugLog.h"
#include "core/VirtualClock.h"
#include "support/DebugLogText.h"
#include "support/Eventually.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The hub's entry of the connect operations, as the application installs it.
struct HubOperations final : ConnectOperations {
    explicit HubOperations(DexaHubService& s) : service(s) {}
    void connectAndListenToDexa(std::stop_token stop) override { service.connectAndListenToDexa(stop); }
    void disconnectToDexa() override { service.disconnectToDexa(); }
    DexaHubService& service;
};

// The hub connection with its service over the simulated headset SDK, loaded with dlopen from its
// library file as the application loads the real one; no console.
class DexaHub : public ConnectionsFixture {
protected:
    DexaHub() { set->dexa().setServiceHooks(service); }
    ~DexaHub() override {
        stopHub();
        set->dexa().setServiceHooks(nullptr);
    }

    void startHub(int missing = 0) {
        sim.configure(missing);
        hub = std::jthread([this](std::stop_token stop) { service->connectAndListenToDexa(stop); });
        ASSERT_TRUE(Eventually([&] { return service->client() && service->client()->listening(); }));
        ASSERT_TRUE(service->client()->runLoop().flush(kPatience));
    }
    void stopHub() {
        service->disconnectToDexa();
        if (hub.joinable()) hub.join();
    }
    // The hub thread as the application starts it: through the connect requests, over these operations.
    std::unique_ptr<ConnectRequests> connectThroughRequests(std::shared_ptr<ConnectOperations> operations,
                                                            Clock* clock) {
        auto requests = std::make_unique<ConnectRequests>(*manager, *loop, alerts, KeyAsText, clock);
        requests->setOperations(std::move(operations));
        manager->SetEnabled(ConnectionId::Dexa, true);
        requests->ConnectToDexaServerAndListen();
        return requests;
    }
    std::shared_ptr<DexaHubService> freshService() {
        return std::make_shared<DexaHubService>(set->dexa(), log, SimCordelSdk::path(),
                                                CordelConsole{0, &out, false});
    }
    static std::string debugLogText() { return DebugLogMessages(sharedDebugLog().logFile()); }
    // Waits until the hub thread has handled everything fired so far.
    void handled() { ASSERT_TRUE(service->client()->runLoop().flush(kPatience)); }

    SimCordelSdk sim;
    RecordingSystemLog log;
    std::ostringstream out;
    RecordingAlerts alerts;
    std::shared_ptr<DexaHubService> service = freshService();
    std::jthread hub;
};

TEST_F(DexaHub, EventCodesOfTheSdkMoveTheHubStatusAndItsLight) {
    plugLights({{4, "DEXA"}});
    setLook(set->dexa(), GridStatus::HeadsetAttached, 0, "color-green");
    setLook(set->dexa(), GridStatus::HeadsetDetached, 0, "color-yellow");
    setLook(set->dexa(), GridStatus::IncomingCall, 0, "color-red");
    setLook(set->dexa(), GridStatus::OnCall, 0, "color-blue");
    set->dexa().EnableApplicationConnection();
    startHub();
    EXPECT_EQ(set->dexa().DexaCurrentStatus(), "HeadsetAttached") << "the listener reports the device";

    enum Kind { CallState, DeviceState, BaseState };
    const struct {
        Kind kind;
        int code;
        const char* status;
        bool busy;
        const char* printed;
    } cases[] = {
        {CallState, 7, "IncomingCall", true, "-------- OnCallStateChanged Session Manager event ------- \n"},
        {CallState, 8, "HeadsetAttached", false, nullptr},
        {CallState, 13, "IncomingCall", true, nullptr},
        {CallState, 15, "HeadsetAttached", false, nullptr},
        {CallState, 6, "OnCall", true, nullptr},
        {CallState, 30, "HeadsetAttached", false, nullptr},
        {CallState, 14, "OnCall", true, nullptr},
        {CallState, 31, "HeadsetAttached", false, nullptr},
        {CallState, 9, "HeadsetAttached", false, nullptr},
        {DeviceState, 2, "HeadsetDetached", false, "$$$$$ USB detAttached $$$$$$\n"},
        {CallState, 6, "OnCall", true, nullptr},
        {CallState, 8, "HeadsetDetached", false, nullptr},
        {DeviceState, 3, "HeadsetDetached", false,
         "-------- OnDeviceStateChanged Session Manager event --------\n"},
        {DeviceState, 1, "HeadsetAttached", false, "$$$$$ USB Attached $$$$$$\n"},
        {BaseState, 20, "HeadsetAttached", false, "**** ZUB WOW - INCOMING event\n"},
        {BaseState, 21, "HeadsetAttached", false, "**** ZUB WOW - ENDED event\n"},
        {BaseState, 23, "HeadsetAttached", false, "**** ZUB WOW - ONGOING event\n"},
    };
    const std::map<std::string, std::uint8_t hid::sim::LightShow::*> colour = {
        {"HeadsetAttached", &hid::sim::LightShow::green},
        {"HeadsetDetached", &hid::sim::LightShow::red},  // yellow: red and green
        {"IncomingCall", &hid::sim::LightShow::red},
        {"OnCall", &hid::sim::LightShow::blue}};
    for (const auto& c : cases) {
        const std::size_t before = reportsTo(0);
        const std::string previous = set->dexa().DexaCurrentStatus();
        out.str("");
        if (c.kind == CallState) sim.fireCallState(c.code);
        if (c.kind == DeviceState) sim.fireDeviceState(c.code);
        if (c.kind == BaseState) sim.fireBaseState(c.code);
        handled();
        const std::string what = std::to_string(c.kind) + "/" + std::to_string(c.code);
        EXPECT_EQ(set->dexa().DexaCurrentStatus(), c.status) << what;
        EXPECT_EQ(set->dexa().bDexaStatusBusy(), c.busy) << what;
        EXPECT_EQ(reportsTo(0) != before, previous != c.status)
            << what << ": only a change reaches the light";
        EXPECT_GT(show(0).*colour.at(c.status), 0) << what;
        if (c.printed) {
            EXPECT_THAT(out.str(), HasSubstr(c.printed)) << what;
        }
    }
    EXPECT_THAT(log.lines(), Contains("WE HAVE FINISHED CALL!"));
}

TEST_F(DexaHub, ACallThatEndsReturnsToTheHeadsetStateEvenWithoutDeviceEvents) {
    // The device has no listener: it never reports, yet it is there.
    startHub(SimCordelMissing::NoListener);
    EXPECT_EQ(set->dexa().DexaCurrentStatus(), "Offline");
    sim.fireCallState(7);
    handled();
    EXPECT_EQ(set->dexa().DexaCurrentStatus(), "IncomingCall");
    sim.fireCallState(8);
    handled();
    EXPECT_EQ(set->dexa().DexaCurrentStatus(), "HeadsetAttached");
}

TEST_F(DexaHub, WithoutTheSdkTheHubLogsOnceAndStaysOffline) {
    service = std::make_shared<DexaHubService>(set->dexa(), log, folder / "lib" / "libCordel3GSDK.so",
                                               CordelConsole{0, &out, false});
    set->dexa().setServiceHooks(service);
    service->connectAndListenToDexa({});
    service->connectAndListenToDexa({});
    service->disconnectToDexa();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], HasSubstr("no headset SDK at"));
    EXPECT_EQ(set->dexa().DexaCurrentStatus(), "Offline");
    EXPECT_EQ(service->client(), nullptr);
}

// The quit as the application makes it, on a thread of its own: the ExitDexaServer step, then the
// end of the connections' wiring (a second stop) and of the connect requests. Ended once all ran.
class Quit {
public:
    explicit Quit(std::unique_ptr<ConnectRequests> requests)
        : thread_([this, requests = std::move(requests)]() mutable {
              requests->DisconnectDexaServer();
              requests->DisconnectDexaServer();
              requests.reset();
              ended_ = true;
          }) {}
    ~Quit() { thread_.join(); }
    bool ended() const { return ended_; }

private:
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

TEST_F(DexaHub, QuitStopsTheHubThreadAndJoinsIt) {
    sim.configure(0);
    VirtualClock clock;
    auto requests = connectThroughRequests(std::make_shared<HubOperations>(*service), &clock);
    ASSERT_TRUE(Eventually([&] { return service->client() && service->client()->listening(); }));

    {
        Quit quit(std::move(requests));
        // No time passes: the quit follows the hub thread's end, not the clock.
        EXPECT_TRUE(Eventually([&] { return quit.ended(); }));
    }
    const auto record = sim.record();
    EXPECT_THAT(record, Contains("Unregister"));
    EXPECT_EQ(record.back(), "ShutDownCordelRuntime");
    EXPECT_THAT(log.lines(), Contains("Disconnecting from Dexa Server"));
    service->disconnectToDexa();  // a second time: nothing
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Disconnecting from Dexa Server"), 1);
}

// Every call the hub makes into the SDK without a console, in its order; the second
// getDeviceListener is the one made while giving the device back.
constexpr std::pair<const char*, int> kHubCalls[] = {
    {"InitCordelRuntime", 1},
    {"getSessionManager", 1},
    {"Register", 1},
    {"getAuxiliary", 1},
    {"getSessionValue", 1},
    {"takeSessionValue", 1},
    {"getCallCommand", 1},
    {"addCallEvents", 1},
    {"addSessionManagerEvents", 1},
    {"getActiveDevice", 1},
    {"getDeviceListener", 1},
    {"addCallback", 1},
    {"removeSessionManagerEvents", 1},
    {"removeCallEvents", 1},
    {"getDeviceListener", 2},
    {"removeCallback", 1},
    {"Device.Release", 1},
    {"Unregister", 1},
    {"Session.Release", 1},
    {"ShutDownCordelRuntime", 1},
};

// Whichever SDK call hangs, all the quit's waits on the hub end together at one deadline, 5 s after
// its first stop of the hub on the clock; the quit then leaves the thread to the SDK, says so, and
// the service's end calls nothing of the SDK. Once the SDK returns, the thread ends on its own.
TEST_F(DexaHub, TheQuitWaitsForTheHubAtMostFiveSecondsWhicheverSdkCallHangs) {
    for (const auto& [call, nth] : kHubCalls) {
        SCOPED_TRACE(std::string(call) + " #" + std::to_string(nth));
        sim.configure(0);
        sim.hangIn(call, nth);
        VirtualClock clock;
        auto operations = std::make_shared<HubOperations>(*service);
        const std::weak_ptr<HubOperations> threadsCopy = operations;
        auto requests = connectThroughRequests(std::move(operations), &clock);
        // A call of the start hangs by itself; one of giving back once the quit asks the client to end.
        if (!Eventually([&] {
                return sim.hanging() == 1 || (service->client() && service->client()->listening());
            })) {
            ADD_FAILURE() << "the hub never got to the call";
            sim.release();
            return;
        }

        const std::size_t logged = debugLogText().size();
        std::vector<std::string> calls;
        {
            Quit quit(std::move(requests));
            // The quit has set its deadline once it has asked the client to end.
            EXPECT_TRUE(
                Eventually([&] { return sim.hanging() == 1 && service->client()->runLoop().stopped(); }));
            clock.advance(HeadsetHubThread::kQuitBound - Clock::Duration(1));
            // Long enough for a quit that looks at the clock to have seen it.
            std::this_thread::sleep_for(5 * HeadsetHubThread::kClockCheck);
            EXPECT_FALSE(quit.ended()) << "the quit left before its deadline";
            clock.advance(Clock::Duration(1));
            EXPECT_TRUE(Eventually([&] { return quit.ended(); })) << "the quit waited past its deadline";
            calls = sim.record();
            if (!quit.ended()) sim.release();  // lets a quit that waits on end
        }
        EXPECT_THAT(debugLogText().substr(logged),
                    HasSubstr("the headset hub thread did not end within 5 s of the quit"));

        set->dexa().setServiceHooks(nullptr);
        service.reset();
        EXPECT_EQ(sim.record(), calls) << "the SDK was called again";

        sim.release();
        EXPECT_TRUE(Eventually([&] { return threadsCopy.expired(); })) << "the hub thread never ended";
        EXPECT_THAT(sim.record().back(), StartsWith("ShutDownCordelRuntime")) << "the SDK was not given back";
        EXPECT_EQ(sim.sinks(0) + sim.sinks(1) + sim.sinks(2), 0) << "a sink stayed with the SDK";
        service = freshService();
        set->dexa().setServiceHooks(service);
    }
}

// An SDK that hangs while the client gives its parts back, and serves a device event on the hung
// call's thread after the service is gone: the event reaches nothing of the service, the hub
// connection keeps its status and nothing is logged for it; once the SDK returns, the thread ends.
TEST_F(DexaHub, ADeviceEventAfterTheServiceIsGoneReachesNothingOfIt) {
    for (const char* call : {"removeCallback", "Unregister"}) {
        SCOPED_TRACE(call);
        set->dexa().setServiceHooks(service);
        set->dexa().EnableApplicationConnection();
        startHub();
        sim.hangIn(call);
        ASSERT_EQ(set->dexa().DexaCurrentStatus(), "HeadsetAttached");
        service->client()->stopCordelListener();
        ASSERT_TRUE(Eventually([&] { return sim.hanging() == 1; }));

        set->dexa().setServiceHooks(nullptr);
        service.reset();
        const std::size_t logged = log.lines().size();
        sim.fireListenerDevice(false);
        sim.fireDeviceState(2);
        EXPECT_EQ(set->dexa().DexaCurrentStatus(), "HeadsetAttached");
        EXPECT_EQ(log.lines().size(), logged) << "the gone service's log was reached";

        sim.release();
        hub.join();
        EXPECT_EQ(sim.record().back(), "ShutDownCordelRuntime");
        service = freshService();
    }
}

}  // namespace
