/*
 * Runs the relay connection and its link client against a real avahi-daemon in a private network
 * made by private_avahi::World. When a test starts outside that network, it re-runs itself inside
 * and takes on the child's result. The fixture counts the "JSON Got from IVES Server" log lines to
 * know when a sent message has been taken. It can also wait for the light's report count to
 * settle, and it builds link clients that discover through AvahiRelayDiscovery. The tests cover
 * following messages across the server quitting and coming back, removal of the service on one of
 * two interfaces, and retrying a service that cannot be resolved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "connections/ConnectionsFixture.h"
#include "connections/relay/AvahiTestPublisher.h"
#include "connections/relay/IVESRelayService.h"
#include "connections/relay/PrivateAvahiWorld.h"
#include "services/relay/AvahiRelayDiscovery.h"
#include "services/relay/RelayLinkRecorder.h"
#include "support/Eventually.h"
#include "support/RecordingSystemLog.h"
#include "support/RelayTestServer.h"

namespace {

// The DNS-SD type that the publishers announce and the browsers look for.
constexpr const char* kServiceType = "_ivesrelay._tcp";

// Avahi announces a new service after probing, which takes a second or two.
constexpr std::chrono::seconds kDiscoveryLimit = kPatience;

// The relay connection finds a relay server through a real avahi-daemon, in a network of its own.
class IVESRelayEndToEnd : public ConnectionsFixture {
protected:
    // True inside the private network; outside, re-runs the test there and takes its result.
    bool insidePrivateNetwork() {
        if (private_avahi::inside()) return true;
        std::string reason;
        const std::optional<int> status = private_avahi::rerunCurrentTest(reason);
        if (!status) {
            // GTEST_SKIP returns from the function it sits in, which must return void, so it is
            // wrapped in a lambda and this bool function returns false itself.
            [&] { GTEST_SKIP() << reason; }();
            return false;
        }
        // A zero exit status from the re-run means the test passed inside the private network.
        EXPECT_EQ(*status, 0) << "the test failed inside its private network (see its output above)";
        return false;
    }
    std::size_t received() const {
        std::size_t n = 0;
        // rfind with position 0 only matches at the start, so this counts the lines that begin
        // with the prefix.
        for (const std::string& line : log.lines()) n += line.rfind("JSON Got from IVES Server", 0) == 0;
        return n;
    }
    // Sends a message and waits until the connection has taken it.
    void send(RelayTestServer& server, const std::string& text) {
        const std::size_t before = received();
        ASSERT_TRUE(server.sendMessage(text));
        // Eventually repeats the check until the count rises, so the next step sees the message
        // already applied.
        ASSERT_TRUE(Eventually([&] { return received() > before; })) << text;
    }

    // The number of reports to light 0 once no update is under way (none for a while).
    std::size_t settledReports() {
        // Samples every 300 ms and returns once two samples in a row agree, or at kPatience. For
        // counts 5, 7, 7 it returns 7.
        std::size_t last = reportsTo(0);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::size_t now = reportsTo(0);
            if (now == last) break;
            last = now;
        }
        return last;
    }

    // A relay link client that finds its service through the daemon, with short pauses.
    std::unique_ptr<RelayLinkClient> linkClient(RelayLinkRecorder& recorder) {
        // The link client looks up the "ivesrelay" identifier through the daemon and reports to
        // the recorder.
        auto client = std::make_unique<RelayLinkClient>(
            "ivesrelay", std::make_shared<AvahiRelayDiscovery>(log), log,
            RelayLinkClient::Options{std::chrono::milliseconds(100), std::chrono::milliseconds(800),
                                     std::chrono::seconds(5)});
        client->setDelegate(&recorder);
        return client;
    }

    RecordingSystemLog log;
};

TEST_F(IVESRelayEndToEnd, FindsTheRelayServerThroughAvahiAndFollowsItsMessages) {
    if (!insidePrivateNetwork()) return;
    private_avahi::World world;
    std::string problem;
    ASSERT_TRUE(world.start(folder.path(), problem)) << problem;

    // The service reads its protocol identifier from this file, so it must name the same
    // "ivesrelay" the factory's clients look up.
    const std::filesystem::path preference = folder / "IVESPreference.plist";
    std::ofstream(preference) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>IVESProtocolId</key><string>ivesrelay</string></dict></plist>
)";
    auto service = std::make_shared<IVESRelayService>(
        set->ives(), *manager, log, preference, [this](std::optional<std::string> id) {
            return std::make_unique<RelayLinkClient>(
                std::move(id), std::make_shared<AvahiRelayDiscovery>(log), log,
                RelayLinkClient::Options{std::chrono::milliseconds(100), std::chrono::milliseconds(800),
                                         std::chrono::seconds(5)});
        });
    set->ives().setServiceHooks(service);
    plugLights({{4, "IVES"}});
    // Gives light 0 a different colour for each status the messages lead to, so each status change
    // can be seen on the light.
    setLook(set->ives(), GridStatus::IncomingCall, 0, "color-red");
    setLook(set->ives(), GridStatus::Busy, 0, "color-blue");
    setLook(set->ives(), GridStatus::Available, 0, "color-green");

    auto server = std::make_unique<RelayTestServer>();
    AvahiTestPublisher publisher;
    // The service is published before the connection is switched on, and the server accepting the
    // connection proves that discovery found it.
    ASSERT_TRUE(publisher.publish("Relay Test", kServiceType, server->port(), problem)) << problem;
    set->ives().EnableApplicationConnection();
    ASSERT_TRUE(server->accept(kPatience)) << "the connection did not find the service";
    ASSERT_TRUE(Eventually([&] { return manager->biVESConnectedNow(); }, kDiscoveryLimit));

    // The lights follow a message on the link's own thread, just after it was logged.
    send(*server, R"({"callStatus":"IncomingCall","presence":"away"})");
    EXPECT_TRUE(Eventually([&] { return set->ives().ivesCurrentStatus() == "IncomingCall"; }));
    EXPECT_TRUE(Eventually([&] { return show(0).red > 0; }));
    EXPECT_EQ(show(0).blue, 0);

    send(*server, R"({"callStatus":"endCall","presence":"busy"})");
    EXPECT_TRUE(Eventually([&] { return set->ives().ivesCurrentStatus() == "Busy"; }));
    EXPECT_TRUE(Eventually([&] { return show(0).blue > 0; }));
    // The settled count is the baseline against which the repeated message must add no report.
    const std::size_t reports = settledReports();
    send(*server, R"({"callStatus":"endCall","presence":"busy"})");
    EXPECT_EQ(reportsTo(0), reports) << "a repeated message updates no light";

    // The server quits: the last status stays.
    publisher.withdraw();
    server.reset();
    ASSERT_TRUE(Eventually([&] { return !manager->biVESConnectedNow(); }, kDiscoveryLimit));
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Busy");
    EXPECT_GT(show(0).blue, 0);
    EXPECT_EQ(reportsTo(0), reports);

    // It comes back, on another port: found again.
    server = std::make_unique<RelayTestServer>();
    ASSERT_TRUE(publisher.publish("Relay Test", kServiceType, server->port(), problem)) << problem;
    ASSERT_TRUE(server->accept(kPatience)) << "the service was not found again";
    ASSERT_TRUE(Eventually([&] { return manager->biVESConnectedNow(); }, kDiscoveryLimit));
    // A presence of "available" maps to the status "Online" and the green look.
    send(*server, R"({"presence":"available"})");
    EXPECT_TRUE(Eventually([&] { return set->ives().ivesCurrentStatus() == "Online"; }));
    EXPECT_TRUE(Eventually([&] { return show(0).green > 0; }));

    // Switches the connection off and detaches the service before the fixture and the service are
    // destroyed.
    set->ives().DisableApplicationConnection();
    set->ives().setServiceHooks(nullptr);
}

// What a browser of the daemon hears, as lines "found NAME on INTERFACE", "removed NAME on INTERFACE".
class BrowseRecorder final : public RelayDiscovery::Events {
public:
    void serviceFound(const RelayEndpoint& endpoint) override {
        add("found " + endpoint.name + " on " + std::to_string(endpoint.interfaceIndex));
    }
    // The third argument is not used by these lines.
    void serviceRemoved(const std::string& name, int interfaceIndex, int) override {
        add("removed " + name + " on " + std::to_string(interfaceIndex));
    }
    void discoveryFailed(const std::string&) override {}
    bool waitFor(const std::string& line) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDiscoveryLimit, [&] {
            return std::find(heard_.begin(), heard_.end(), line) != heard_.end();
        });
    }

private:
    // Adds the line under the mutex and wakes any waitFor, which checks the whole list again.
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        heard_.push_back(std::move(line));
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> heard_;
};

TEST_F(IVESRelayEndToEnd, TheServiceGoingFromAnotherInterfaceKeepsTheLink) {
    if (!insidePrivateNetwork()) return;
    private_avahi::World world;
    std::string problem;
    // Two interfaces on separate subnets, so the same service can be published on each one alone.
    ASSERT_TRUE(world.addInterface("relay0", "10.77.0.1/24", problem)) << problem;
    ASSERT_TRUE(world.addInterface("relay1", "10.78.0.1/24", problem)) << problem;
    ASSERT_TRUE(world.start(folder.path(), problem)) << problem;
    // Interface indices are turned into text to match the recorder's "on INTERFACE" lines.
    const std::string first = std::to_string(::if_nametoindex("relay0"));
    const std::string second = std::to_string(::if_nametoindex("relay1"));

    // The service is at first only on relay0, so the link is found there.
    RelayTestServer server("0.0.0.0");
    AvahiTestPublisher onFirst;
    ASSERT_TRUE(onFirst.publish("Relay Test", kServiceType, server.port(), problem,
                                static_cast<int>(::if_nametoindex("relay0"))))
        << problem;
    RelayLinkRecorder recorder;
    auto client = linkClient(recorder);
    ASSERT_TRUE(client->start());
    ASSERT_TRUE(server.accept(kDiscoveryLimit));
    // The first recorded line is the connection made through relay0.
    ASSERT_TRUE(recorder.waitFor(1));

    // The same service on relay1 goes away with its interface; a browser of its own sees it go.
    BrowseRecorder browsing;
    // A separate browser reports removals per interface, so the test knows when relay1's copy is
    // gone before it checks the link.
    AvahiRelayDiscovery observer(log);
    ASSERT_TRUE(observer.start(kServiceType, browsing));
    AvahiTestPublisher onSecond;
    ASSERT_TRUE(onSecond.publish("Relay Test", kServiceType, server.port(), problem,
                                 static_cast<int>(::if_nametoindex("relay1"))))
        << problem;
    ASSERT_TRUE(browsing.waitFor("found Relay Test on " + second));
    ASSERT_TRUE(world.takeDown("relay1"));
    ASSERT_TRUE(browsing.waitFor("removed Relay Test on " + second));
    ASSERT_TRUE(server.sendMessage("{}"));
    ASSERT_TRUE(recorder.waitFor(2));
    // After the second line has arrived, a short wait gives any late disconnect a chance to show
    // before the lines are compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_THAT(recorder.lines(), ::testing::ElementsAre("connected Relay Test", "data {}"));

    // Gone from relay0, where the link was found: the link ends.
    ASSERT_TRUE(world.takeDown("relay0"));
    ASSERT_TRUE(browsing.waitFor("removed Relay Test on " + first));
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.lines()[2], "disconnected Relay Test: the service was removed");
    observer.stop();
    client->stop();
}

// Only a PTR record is published, so browsing finds the name and every resolve of it fails.
TEST_F(IVESRelayEndToEnd, AServiceThatCannotBeResolvedIsTriedAgain) {
    if (!insidePrivateNetwork()) return;
    private_avahi::World world;
    std::string problem;
    ASSERT_TRUE(world.start(folder.path(), problem)) << problem;
    AvahiTestPublisher ghost;
    ASSERT_TRUE(ghost.publishUnresolvable("Relay Test", kServiceType, problem)) << problem;

    RelayLinkRecorder recorder;
    auto client = linkClient(recorder);
    ASSERT_TRUE(client->start());
    // Counts the failed-resolve log lines; at least two of them prove that the client tried again
    // after the first failure.
    const auto failedResolves = [&] {
        std::size_t n = 0;
        for (const std::string& line : log.lines())
            n += line.rfind("Relay discovery: cannot resolve Relay Test", 0) == 0;
        return n;
    };
    ASSERT_TRUE(Eventually([&] { return failedResolves() >= 2; }))
        << "resolved " << failedResolves() << " time(s)";

    // Once the service can be resolved, a later try links to it.
    RelayTestServer server;
    AvahiTestPublisher publisher;
    ASSERT_TRUE(publisher.publish("Relay Test", kServiceType, server.port(), problem)) << problem;
    ASSERT_TRUE(server.accept(kPatience));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.lines()[0], "connected Relay Test");
    client->stop();
}

}  // namespace
