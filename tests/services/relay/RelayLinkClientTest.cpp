/*
 * Tests RelayFrameReader's framing and checks on its own, then RelayLinkClient against a local
 * RelayTestServer. The fixture aims a CountingDiscovery at the server's port, so every browse
 * finds the test server. A RelayLinkRecorder delegate records one line for each connect, message
 * and disconnect. Tests wait for the recorder to reach a line count, then compare lines by index.
 * They drive the server with accept, sendBytes and closeLink, and check whether the server saw the
 * client close.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "services/relay/FixedEndpointDiscovery.h"
#include "services/relay/RelayFrameReader.h"
#include "services/relay/RelayLinkClient.h"
#include "services/relay/RelayLinkRecorder.h"
#include "support/Eventually.h"
#include "support/HangGuard.h"
#include "support/RecordingSystemLog.h"
#include "support/RelayTestServer.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A view of the string's bytes without a copy; the string must outlive the span.
std::span<const std::byte> bytesOf(std::string_view s) {
    return std::as_bytes(std::span(s.data(), s.size()));
}

TEST(RelayFrameReader, SplitsFramesWhateverTheChunksAndStopsAtABrokenOne) {
    const std::string stream = RelayTestServer::frame(R"({"presence":"busy"})") + RelayTestServer::frame("") +
                               RelayTestServer::frame("{}");
    RelayFrameReader reader;
    std::vector<std::string> messages;
    // One byte per feed tests a frame split at every position, inside its length prefix as well.
    // pending() of 0 then means nothing was left buffered after the last frame.
    for (char c : stream) ASSERT_TRUE(reader.feed(bytesOf(std::string_view(&c, 1)), messages));
    EXPECT_THAT(messages, ElementsAre(R"({"presence":"busy"})", "", "{}"));
    EXPECT_EQ(reader.pending(), 0u);

    const struct {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"over the limit", RelayTestServer::lengthPrefix(RelayFrameReader::kMaxFrameBytes + 1)},
        {"not UTF-8", RelayTestServer::frame("{\"presence\":\"\xC3\x28\"}")},
        {"a surrogate", RelayTestServer::frame("\xED\xA0\x80")},
        {"an overlong", RelayTestServer::frame("\xC0\xAF")},
    };
    for (const auto& b : broken) {
        RelayFrameReader r;
        std::vector<std::string> got;
        // Every broken case follows a valid frame, which is still delivered.
        EXPECT_FALSE(r.feed(bytesOf(RelayTestServer::frame("{}") + b.bytes), got)) << b.what;
        EXPECT_THAT(got, ElementsAre("{}")) << "the message before the broken frame still counts: " << b.what;
        EXPECT_TRUE(r.broken());
        // Once broken, the reader refuses even a valid frame.
        EXPECT_FALSE(r.feed(bytesOf(RelayTestServer::frame("{}")), got)) << "a broken stream stays broken";
    }
    // A frame of exactly kMaxFrameBytes is accepted, so the limit is inclusive.
    RelayFrameReader atLimit;
    std::vector<std::string> big;
    EXPECT_TRUE(atLimit.feed(
        bytesOf(RelayTestServer::frame(std::string(RelayFrameReader::kMaxFrameBytes, 'a'))), big));
    EXPECT_EQ(big.size(), 1u);
    EXPECT_TRUE(IsValidUtf8("Zoë 日本 \xF0\x9F\x98\x80"));
}

// A discovery that counts its starts, then finds the given endpoint.
class CountingDiscovery final : public RelayDiscovery {
public:
    explicit CountingDiscovery(RelayEndpoint endpoint) : fixed_(std::move(endpoint)) {}
    // Counts the browse, keeps the events so that remove() can announce removals, and leaves the
    // finding to FixedEndpointDiscovery.
    bool start(const std::string& type, Events& events) override {
        ++starts;
        lastType = type;
        events_ = &events;
        return fixed_.start(type, events);
    }
    // Clearing events_ turns any later remove() into a no-op.
    void stop() override { events_ = nullptr; }
    void remove(const std::string& name, int interfaceIndex, int protocol) {
        // The pointer is loaded once, so a stop() during this call cannot null it between the
        // check and the call.
        if (Events* e = events_) e->serviceRemoved(name, interfaceIndex, protocol);
    }
    std::atomic<int> starts{0};
    std::string lastType;

private:
    FixedEndpointDiscovery fixed_;
    std::atomic<Events*> events_{nullptr};
};

class RelayLink : public ::testing::Test {
protected:
    RelayLink()
        : discovery(
              std::make_shared<CountingDiscovery>(RelayEndpoint{"Relay", "127.0.0.1", server.port(), 1, 0})) {
    }

    std::unique_ptr<RelayLinkClient> makeClient(
        std::optional<std::string> identifier = "ivesrelay",
        std::chrono::milliseconds frameTimeout = std::chrono::seconds(30)) {
        // Every client shares the fixture's discovery, log and recorder, so the recorder keeps
        // adding lines across all clients in one test.
        auto client = std::make_unique<RelayLinkClient>(
            std::move(identifier), discovery, log,
            RelayLinkClient::Options{std::chrono::milliseconds(5), std::chrono::milliseconds(40),
                                     std::chrono::seconds(5), frameTimeout});
        client->setDelegate(&recorder);
        return client;
    }

    RelayTestServer server;
    RecordingSystemLog log;
    std::shared_ptr<CountingDiscovery> discovery;
    RelayLinkRecorder recorder;
};

TEST_F(RelayLink, AnIdentifierThatIsNoServiceLabelLogsOnceAndNeverBrowses) {
    // Each entry fails the label rules: none, empty, 16 characters, a dot, an underscore, a space,
    // a non-ASCII letter. The accepted "fifteen-chars-x" further down shows that 15 characters
    // pass.
    const std::optional<std::string> bad[] = {std::nullopt, "",   "sixteen-chars-xx", "a.b", "a_b",
                                              "a b",        "zoë"};
    for (const auto& id : bad) {
        log.clear();
        auto client = makeClient(id);
        EXPECT_FALSE(client->start()) << id.value_or("(none)");
        // A rejected identifier logs exactly one line, and discovery is never started.
        EXPECT_EQ(log.lines().size(), 1u) << id.value_or("(none)");
    }
    EXPECT_EQ(discovery->starts, 0);
    for (const char* good : {"a", "IVES-Relay-01", "fifteen-chars-x"})
        EXPECT_TRUE(RelayLinkClient::IsValidProtocolIdentifier(good)) << good;
}

TEST_F(RelayLink, DeliversMessagesInOrderAndFindsTheServiceAgainAfterALostLink) {
    auto client = makeClient();
    ASSERT_TRUE(client->start());
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(recorder.waitFor(1));
    // The identifier becomes the DNS-SD service type: "ivesrelay" gives "_ivesrelay._tcp".
    EXPECT_EQ(discovery->lastType, "_ivesrelay._tcp");
    const std::string two = RelayTestServer::frame(R"({"presence":"away"})") + RelayTestServer::frame("[1]");
    // Split in the middle of the second length.
    ASSERT_TRUE(server.sendBytes(two.substr(0, 25)));
    ASSERT_TRUE(server.sendBytes(two.substr(25)));
    ASSERT_TRUE(recorder.waitFor(3));
    server.closeLink();
    ASSERT_TRUE(recorder.waitFor(4));
    ASSERT_TRUE(server.accept()) << "the client browses and connects again";
    ASSERT_TRUE(recorder.waitFor(5));
    EXPECT_THAT(recorder.lines(), ElementsAre("connected Relay", R"(data {"presence":"away"})", "data [1]",
                                              "disconnected Relay: closed by the server", "connected Relay"));
    // At least two starts: the first connection and the one after the lost link.
    EXPECT_GE(discovery->starts, 2);

    // Only the instance the link was found on (interface 1, IPv4) ends it.
    discovery->remove("Relay", 2, 0);
    discovery->remove("Relay", 1, 1);
    discovery->remove("Other", 1, 0);
    // A message that arrives after the non-matching removals shows that the link survived them.
    ASSERT_TRUE(server.sendMessage("[2]"));
    ASSERT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(recorder.lines()[5], "data [2]") << "a removal elsewhere keeps the link";
    discovery->remove("Relay", 1, 0);
    ASSERT_TRUE(recorder.waitFor(7));
    EXPECT_EQ(recorder.lines()[6], "disconnected Relay: the service was removed");
    EXPECT_TRUE(server.peerClosed());
    // The second stop() must do nothing.
    client->stop();
    client->stop();
    const std::size_t after = recorder.lines().size();
    EXPECT_FALSE(client->running());
    EXPECT_EQ(recorder.lines().size(), after) << "nothing is delivered after stop";
}

TEST_F(RelayLink, BadInputClosesTheLinkAndTheClientCarriesOn) {
    // Each case sends a valid frame followed by bad bytes, and expects "data {}" and then a
    // disconnect line that names the reason.
    const struct {
        const char* what;
        std::string bytes;
        bool closeAfter;
        const char* reason;
    } cases[] = {
        {"oversized length", RelayTestServer::lengthPrefix(70000) + "{}", false, "above the limit"},
        {"invalid UTF-8", RelayTestServer::frame("{\"presence\":\"\xFF\"}"), false, "not UTF-8"},
        {"truncated frame", RelayTestServer::lengthPrefix(100) + "{\"presence\"", true,
         "middle of a message"},
    };
    auto client = makeClient();
    ASSERT_TRUE(client->start());
    std::size_t seen = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(server.accept()) << c.what;
        ASSERT_TRUE(recorder.waitFor(++seen)) << c.what;
        ASSERT_TRUE(server.sendBytes(RelayTestServer::frame("{}") + c.bytes)) << c.what;
        // A truncated frame alone would leave the client waiting for the rest within its 30 s
        // frame timeout. Closing the link makes the end show up as "middle of a message".
        if (c.closeAfter) server.closeLink();
        // Two lines for each case, a data line and a disconnect: in the first case seen goes 1 to
        // 3, and the next accept brings it to 4.
        seen += 2;
        ASSERT_TRUE(recorder.waitFor(seen)) << c.what;
        const auto lines = recorder.lines();
        EXPECT_EQ(lines[seen - 2], "data {}") << c.what;
        EXPECT_THAT(lines[seen - 1], HasSubstr(c.reason)) << c.what;
        EXPECT_THAT(lines[seen - 1], HasSubstr("disconnected Relay")) << c.what;
    }
    EXPECT_TRUE(server.accept()) << "still browsing after every bad link";
    // Destroys the client while it is still browsing.
    client.reset();
}

TEST_F(RelayLink, APeerThatStopsInTheMiddleOfAMessageIsALostLink) {
    // A message that arrives in slow pieces is delivered (a bound no piece can miss, however slow
    // the machine).
    {
        // The frame timeout is ten times kPatience, far above the 100 ms gap between the two
        // pieces.
        auto patient = makeClient("ivesrelay", 10 * kPatience);
        ASSERT_TRUE(patient->start());
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(recorder.waitFor(1));
        const std::string slow = RelayTestServer::frame("[1]");
        ASSERT_TRUE(server.sendBytes(slow.substr(0, 5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(server.sendBytes(slow.substr(5)));
        ASSERT_TRUE(recorder.waitFor(2));
        EXPECT_EQ(recorder.lines()[1], "data [1]");
    }
    // Lines from the first client stay in the shared recorder, so the indices below are offsets
    // from before.
    const std::size_t before = recorder.lines().size();

    constexpr std::chrono::milliseconds kBound{300};
    auto client = makeClient("ivesrelay", kBound);
    ASSERT_TRUE(client->start());
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.sendMessage("{}"));
    // before + 2 covers "connected Relay" and "data {}".
    ASSERT_TRUE(recorder.waitFor(before + 2));
    // A quiet link between messages is no stall, however long it stays quiet.
    std::this_thread::sleep_for(kBound * 2);
    const auto stalledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.sendBytes(RelayTestServer::lengthPrefix(100) + "{\"presence\""));
    ASSERT_TRUE(recorder.waitFor(before + 3));
    // The stall is reported no earlier than kBound after the partial frame was sent.
    EXPECT_GE(std::chrono::steady_clock::now() - stalledAt, kBound);
    EXPECT_EQ(recorder.lines()[before + 2], "disconnected Relay: stalled in the middle of a message");
    EXPECT_TRUE(server.peerClosed());
    EXPECT_TRUE(server.accept()) << "the client finds the service again";
}

TEST_F(RelayLink, StopEndsAWaitingClientAtOnce) {
    // No server listens at this endpoint: the client keeps trying with its pauses until stopped.
    // They are long enough that only the stop can end the wait: stop() joins the client's thread.
    discovery = std::make_shared<CountingDiscovery>(RelayEndpoint{"Gone", "127.0.0.1", 1, 0});
    RelayLinkClient client("ivesrelay", discovery, log,
                           RelayLinkClient::Options{10 * kPatience, 10 * kPatience, kPatience, kPatience});
    client.setDelegate(&recorder);
    ASSERT_TRUE(client.start());
    // The refused connection is logged just before the client's pause begins.
    ASSERT_TRUE(Eventually([&] { return !log.lines().empty(); })) << "the client never tried the endpoint";
    {
        const HangGuard guard("stop() ends the client's wait and joins its thread");
        client.stop();
    }
    // No connection ever succeeded, so the delegate received nothing.
    EXPECT_TRUE(recorder.lines().empty());
}

}  // namespace
