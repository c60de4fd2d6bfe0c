#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "connections/ConnectionsFixture.h"
#include "connections/relay/IVESRelayService.h"
#include "services/relay/FixedEndpointDiscovery.h"
#include "support/BinaryPlistBuilder.h"
#include "support/Eventually.h"
#include "support/MemoryBoundedChild.h"
#include "support/RecordingSystemLog.h"
#include "support/RelayTestServer.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Writes an XML property list whose dictionary holds dictBody as given.
void writePreference(const std::filesystem::path& file, const std::string& dictBody) {
    std::ofstream(file) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)"
                        << dictBody << "</dict></plist>\n";
}

// The relay connection over a link client that reaches `server` on 127.0.0.1, with lights
// carrying IVES.
class IVESRelay : public ConnectionsFixture {
protected:
    // The factory reads port each time it makes a client, so a test that sets port before
    // switching on gets a real link.
    IVESRelay() {
        preference = folder / "IVESPreference.plist";
        writePreference(preference, "<key>IVESProtocolId</key><string>ivesrelay</string>");
        service = std::make_shared<IVESRelayService>(
            set->ives(), *manager, log, preference, [this](std::optional<std::string> id) {
                ++clientsMade;
                return std::make_unique<RelayLinkClient>(
                    std::move(id),
                    std::make_shared<FixedEndpointDiscovery>(RelayEndpoint{"Relay", "127.0.0.1", port, 0}),
                    log,
                    RelayLinkClient::Options{std::chrono::milliseconds(5), std::chrono::milliseconds(20),
                                             std::chrono::seconds(5)});
            });
        set->ives().setServiceHooks(service);
    }
    // The hooks are detached first, so the connection holds no pointer to the service while it is
    // released.
    ~IVESRelay() override {
        set->ives().setServiceHooks(nullptr);
        service.reset();
    }

    // Light 1 carries TEAMS only, so any report to it would show that an IVES message leaked to
    // another connection.
    void lightsWithLooks() {
        plugLights({{4, "IVES"}, {4, "TEAMS"}});
        setLook(set->ives(), GridStatus::IncomingCall, 0, "color-red");
        setLook(set->ives(), GridStatus::Busy, 0, "color-blue");
        setLook(set->ives(), GridStatus::Available, 0, "color-green");
        setLook(set->ives(), GridStatus::Away, 0, "color-yellow");
        setLook(set->ives(), GridStatus::OnCall, 0, "color-purple");
    }

    // What the link delivers, handed to the connection on this thread.
    void connected() { service->clientDidConnectToServer(*service->clientStub(), "Relay"); }
    void receive(const std::string& text) {
        service->clientDidReceiveData(*service->clientStub(), text, "Relay");
    }

    RelayTestServer server;
    // Where the link clients connect: nothing listens on port 1, so the tests that hand the link's
    // notifications over themselves meet no real link.
    std::uint16_t port = 1;
    RecordingSystemLog log;
    std::filesystem::path preference;
    int clientsMade = 0;
    std::shared_ptr<IVESRelayService> service;
};

// The table shows that a message that is not JSON, or a JSON array, resets the status to "Online".
// An object with unknown or wrongly typed fields leaves the status as it was. Presence is matched
// without regard to case, and only a status change produces a light report.
TEST_F(IVESRelay, MessagesMapToStatusesAndOnlyAChangeReachesTheLights) {
    lightsWithLooks();
    set->ives().EnableApplicationConnection();
    connected();
    EXPECT_TRUE(manager->biVESConnectedNow());
    const struct {
        const char* message;
        const char* status;
        bool busy;
        bool lightChanges;
    } cases[] = {
        {R"({"callStatus":"IncomingCall","presence":"away"})", "IncomingCall", true, true},
        {R"({"callStatus":"IncomingCall","presence":"away"})", "IncomingCall", true, false},
        {R"({"callStatus":"endCall","presence":"busy"})", "Busy", true, true},
        {R"({"callStatus":"","presence":"AVAILABLE"})", "Online", false, true},
        {R"({"presence":"dnd"})", "Online", false, false},
        {R"({"presence":"Away","time":12})", "Away", false, true},
        {R"({"presence":7,"callStatus":["onCall"]})", "Away", false, false},
        {R"({"connectionID":"1"})", "Away", false, false},
        {"not json", "Online", false, true},
        {R"({"presence":"busy"})", "Busy", true, true},
        {R"(["presence","away"])", "Online", false, true},
        {R"({"callStatus":"onCall","presence":"available"})", "OnCall", true, true},
    };
    for (const auto& c : cases) {
        const std::size_t before = reportsTo(0);
        const std::size_t teamsBefore = reportsTo(1);
        receive(c.message);
        EXPECT_EQ(set->ives().ivesCurrentStatus(), c.status) << c.message;
        EXPECT_EQ(set->ives().bIVESStatusBusy(), c.busy) << c.message;
        EXPECT_EQ(reportsTo(0) != before, c.lightChanges) << c.message;
        // Slot 1 must never gain a report from an IVES message.
        EXPECT_EQ(reportsTo(1), teamsBefore) << c.message;
    }
    EXPECT_THAT(log.lines(), Contains("Error during deserialization of IVES JSON..."));
}

// What another program sends reaches the system log once, as its length and a short escaped
// prefix: neither a flood nor control characters that forge lines.
TEST_F(IVESRelay, AMessageIsLoggedOnceAsItsLengthAndAnEscapedPrefix) {
    set->ives().EnableApplicationConnection();
    connected();
    // The message is more than 5000 bytes long and holds a raw line break inside a string value.
    const std::string message =
        "{\"presence\":\"away\",\"note\":\"line\nforged\"" + std::string(5000, ' ') + "}";
    receive(message);
    std::vector<std::string> mentions;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("line\nforged"), std::string::npos) << "a raw line break: " << line;
        EXPECT_EQ(line.find(std::string(200, ' ')), std::string::npos) << "the whole message was logged";
        if (line.find("presence") != std::string::npos) mentions.push_back(line);
    }
    // Exactly one log line mentions the message; it shows the full byte count and the line break
    // escaped as "\n".
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_NE(mentions[0].find(std::to_string(message.size()) + " bytes"), std::string::npos) << mentions[0];
    EXPECT_NE(mentions[0].find("line\\nforged"), std::string::npos) << mentions[0];
}

TEST_F(IVESRelay, BeforeTheLinkIsUpAMessageOnlyResetsAndAfterItDropsTheLastStatusStays) {
    lightsWithLooks();
    set->ives().EnableApplicationConnection();
    // Before the link is connected, a message leaves the status "Offline" and the light off.
    receive(R"({"presence":"busy"})");
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);

    connected();
    receive(R"({"presence":"busy"})");
    ASSERT_GT(show(0).blue, 0);
    service->clientDidDisconnectFromServer(*service->clientStub(), "Relay", "closed by the server");
    EXPECT_FALSE(manager->biVESConnectedNow());
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Busy");
    EXPECT_TRUE(set->ives().bIVESStatusBusy());
    EXPECT_GT(show(0).blue, 0) << "the last status stays shown";

    // A wake with the link still down resets the lights; the status reads "Offline".
    set->ives().RestoreOnResume();
    EXPECT_FALSE(show(0).on);
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Offline");
    // The page's row selection derives the status again once the link is back.
    connected();
    // Selecting row 0 derives the status again from the last message once the link is back.
    set->ives().OnActivityRowSelected(0);
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Busy");
}

TEST_F(IVESRelay, EachSwitchOnReadsTheIdentifierAndReplacesAStoppedClient) {
    set->ives().EnableApplicationConnection();
    RelayLinkClient* first = service->clientStub();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->protocolIdentifier(), "ivesrelay");
    EXPECT_TRUE(first->running());
    EXPECT_THAT(log.lines(), Contains("Got the Protocol Id ivesrelay - "));

    writePreference(preference, "<key>IVESProtocolId</key><string>other-relay</string>");
    // Switching on again reads the file first and makes a second client, the first one having been
    // stopped.
    set->ives().EnableApplicationConnection();
    EXPECT_EQ(clientsMade, 2);
    EXPECT_EQ(service->clientStub()->protocolIdentifier(), "other-relay") << "read before the client is made";
    EXPECT_TRUE(service->clientStub()->running());

    // A missing file keeps the identifier; a file without the key clears it, and the client
    // made for no identifier never starts.
    std::filesystem::remove(preference);
    // enableIVESAccess reads the file again; when the file is missing, the last identifier is
    // kept.
    service->enableIVESAccess();
    EXPECT_EQ(service->iVESProtocolIdentifier(), "other-relay");
    writePreference(preference, "<key>Other</key><string>x</string>");
    log.clear();
    // A file without the key clears the identifier. The client made for no identifier is not
    // running, yet the connection still reports itself enabled.
    set->ives().EnableApplicationConnection();
    EXPECT_EQ(service->iVESProtocolIdentifier(), std::nullopt);
    EXPECT_FALSE(service->clientStub()->running());
    EXPECT_THAT(log.lines(), Contains("the client stub had already been started before... Carry on"));
    EXPECT_TRUE(set->ives().bAppConnectionEnabled()) << "the connection is on all the same";
}

TEST_F(IVESRelay, AHostilePreferenceFileIsRefusedWithItsReasonAndNeverLoggedWhole) {
    // Builds a binary property list whose dictionary maps IVESProtocolId to the given text.
    auto binary = [](const std::string& id) {
        BinaryPlistBuilder b;
        const std::size_t key = b.ascii("IVESProtocolId");
        return b.build(b.dictionary({key}, {b.ascii(id)}));
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"NUL in the identifier", binary(std::string("ives\0relay", 10)), "NUL in text"},
        {"38k-deep list", DeepXmlPlist(38000), "nested too deep or too many nodes"},
        {"shared references", SharedReferencesPlist(14, 8), "too many objects"},
        {"larger than 1 MiB", std::string(2 << 20, ' '), "file too large"},
    };
    service->enableIVESAccess();
    ASSERT_EQ(service->iVESProtocolIdentifier(), "ivesrelay");
    for (const auto& c : cases) {
        std::ofstream(preference, std::ios::binary | std::ios::trunc) << c.bytes;
        log.clear();
        // Each hostile file is read in a child process under a memory bound, so a read that runs
        // away ends the child and not the test. The child returns the identifier followed by every
        // log line.
        const auto outcome = MemoryBoundedChild::run(64, [&] {
            service->enableIVESAccess();
            std::string seen = service->iVESProtocolIdentifier().value_or("(none)");
            for (const auto& line : log.lines()) seen += "\n" + line;
            return seen;
        });
        // The expected text is the old identifier plus exactly one log line naming the reason for
        // the refusal.
        ASSERT_TRUE(outcome.finished) << c.name << ": " << outcome.text;
        // The last good identifier stays.
        EXPECT_EQ(outcome.text, std::string("ivesrelay\nThe relay preference file is not used: ") + c.refusal)
            << c.name;
    }

    // A good file is read in either format; the log shows its length and first bytes only.
    std::ofstream(preference, std::ios::binary | std::ios::trunc) << binary("binary-relay");
    service->enableIVESAccess();
    EXPECT_EQ(service->iVESProtocolIdentifier(), "binary-relay");
    writePreference(preference, "<key>IVESProtocolId</key><string>ivesrelay</string>");
    log.clear();
    service->enableIVESAccess();
    EXPECT_EQ(service->iVESProtocolIdentifier(), "ivesrelay");
    const auto size = std::filesystem::file_size(preference);
    // The log line starts with the file's size and an escaped prefix, and it never includes the
    // closing tag, so the file is not logged whole.
    EXPECT_THAT(log.lines(),
                Contains(StartsWith(std::to_string(size) + " bytes: \"<?xml version=\\\"1.0\\\"")));
    EXPECT_THAT(log.lines(), Not(Contains(HasSubstr("</plist>"))));
}

TEST_F(IVESRelay, ARealLinkSetsTheStatusAndSwitchingOffStopsIt) {
    // Points the factory at the real server, so switching on makes a client that actually
    // connects.
    port = server.port();
    lightsWithLooks();
    set->ives().EnableApplicationConnection();
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(Eventually([&] { return manager->biVESConnectedNow(); }));
    ASSERT_TRUE(server.sendMessage(R"({"callStatus":"incomingCall","presence":"away"})"));
    ASSERT_TRUE(Eventually([&] { return set->ives().ivesCurrentStatus() == "IncomingCall"; }));
    // The relay's thread shows the status on the light after it has set it.
    EXPECT_TRUE(Eventually([&] { return show(0).red > 0; }));

    // Switching off stops the client and closes the socket, which the server sees as the peer
    // closing, and the light goes off.
    set->ives().DisableApplicationConnection();
    EXPECT_FALSE(service->clientStub()->running());
    EXPECT_FALSE(manager->biVESConnectedNow());
    EXPECT_TRUE(server.peerClosed());
    EXPECT_FALSE(show(0).on);
}

}  // namespace
