// The real plug-in, loaded through the application's loader, against the fake Zoom client on a
// private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "ClientPackage.h"
#include "DistributedNotificationCenter.h"
#include "FakeZoomClient.h"
#include "QtTestApplication.h"
#include "app/BusNotificationSender.h"
#include "core/ProcessWide.h"
#include "core/XdgPaths.h"
#include "services/zoombridge/InProcessNotificationCenter.h"
#include "services/zoombridge/MyIPC.h"
#include "services/zoombridge/VantleBundle.h"
#include "support/RecordingSystemLog.h"

namespace fs = std::filesystem;

namespace {

// Notification names on the bus: two go into the plug-in, from the client and from its helper, and
// one goes out to the client.
const QString kFromClient = QStringLiteral("ZoomVideoClientToZoomLauncher3rdSdk");
const QString kFromHelper = QStringLiteral("ZzhostToZoomLauncher3rdSdk");
const QString kToClient = QStringLiteral("ZoomLauncher3rdSdkToZoomVideoClient");

// A client package of the given version where the plug-in looks ($XDG_DATA_HOME).
void InstallClient(const std::string& version) {
    WriteClientPackage(
        xdgBaseFolder("XDG_DATA_HOME", ".local/share") / ZOOM_CLIENT_FOLDER / ZOOM_PACKAGE_NAME, version,
        ZOOM_CLIENT_ID);
}

// Only a whole logged line that matches exactly counts.
bool Logged(const RecordingSystemLog& log, const std::string& line) {
    const auto lines = log.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void UninstallClient() {
    std::error_code ec;
    // Errors go into ec, so an absent folder is not a failure.
    fs::remove_all(xdgBaseFolder("XDG_DATA_HOME", ".local/share") / ZOOM_CLIENT_FOLDER, ec);
}

// Each test loads the real plug-in, creates its relay object and records every text the plug-in
// posts toward the app. The client folder is cleared before and after each test, so installs do
// not carry over between tests.
class PluginBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        UninstallClient();
        bundle = VantleBundle::load(VANTLE_PLUGIN, center, log);
        ASSERT_TRUE(bundle);
        relay = bundle->createObject("zmIPCMsgMgr");
        ASSERT_TRUE(relay);
        center.addObserver("ZoomSdkTo3rdClient", [this](std::string_view, const NotificationContent& c) {
            const auto* text = std::get_if<std::string>(&c);
            // Non-text content is recorded as a marker, so a wrong content kind still fails the
            // comparison.
            toApp.push_back(text ? *text : std::string("<not a text>"));
        });
    }
    void TearDown() override { UninstallClient(); }

    // A presence message the client sends last, so everything it sent before was handled.
    void sync(FakeZoomClient& client, const QString& name = kFromClient) {
        const std::size_t before = toApp.size();
        ASSERT_TRUE(client.send(name, QStringLiteral(R"({"commandId":1,"data":[{"PresenceStatus":9}]})")));
        ASSERT_TRUE(PumpUntil([&] { return toApp.size() > before; }));
        // This removes sync's own presence message, so callers compare only what they sent
        // themselves.
        toApp.pop_back();
    }

    InProcessNotificationCenter center;
    RecordingSystemLog log;
    std::shared_ptr<VantleBundle> bundle;
    VantleBundle::Object relay;
    std::vector<std::string> toApp;
};

TEST_F(PluginBusTest, PresenceFromTheClientAndItsHelperReachesTheAppUnchangedOncePerSignal) {
    FakeZoomClient client(ZOOM_CLIENT_ID);
    FakeZoomClient helper(ZOOM_HELPER_ID);
    ASSERT_TRUE(client.ready());
    ASSERT_TRUE(helper.ready());
    // The spacing and the non-ASCII character must arrive intact, so the original text is
    // forwarded rather than re-serialized.
    const QString presence =
        QStringLiteral(R"({ "commandId": 1, "data": [ {"PresenceStatus": 2} ], "x": "é" })");
    // Coming from the helper, a commandId written as the string "1" still counts as presence.
    const QString asText = QStringLiteral(R"({"commandId":"1","data":[{"PresenceStatus":4}]})");
    ASSERT_TRUE(client.send(kFromClient, presence));
    ASSERT_TRUE(client.send(kFromClient, presence));
    ASSERT_TRUE(helper.send(kFromHelper, asText));
    // Three signals give three entries, including the duplicate, so repeated messages are not
    // merged.
    ASSERT_TRUE(PumpUntil([&] { return toApp.size() >= 3; }));
    sync(client);
    EXPECT_EQ(toApp, (std::vector<std::string>{presence.toStdString(), presence.toStdString(),
                                               asText.toStdString()}));
    EXPECT_TRUE(Logged(log, "-[zmIPCMsgMgr init]."));
}

TEST_F(PluginBusTest, MessagesThatAreNotPresenceAndStrangersArePassedOver) {
    FakeZoomClient client(ZOOM_CLIENT_ID);
    ASSERT_TRUE(client.ready());
    // A wrong commandId, a missing commandId, a top-level array and non-JSON text are each
    // dropped, as is the notification below that has no content.
    for (const char* content : {R"({"commandId":3,"data":[{"PresenceStatus":2}]})",
                                R"({"data":[{"PresenceStatus":2}]})", R"([{"commandId":1}])", "not json"})
        ASSERT_TRUE(client.send(kFromClient, QString::fromUtf8(content)));
    ASSERT_TRUE(client.send(kFromClient, std::nullopt));
    // The right message under the other's name, and a sender that owns no name, are not heard.
    ASSERT_TRUE(client.send(kFromHelper, QStringLiteral(R"({"commandId":1})")));
    QDBusConnection stranger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    vantle_wire::DistributedNotificationCenter strangerCenter(stranger);
    ASSERT_TRUE(strangerCenter.post(kFromClient,
                                    {{QStringLiteral("content"), QStringLiteral(R"({"commandId":1})")}}));
    sync(client);
    // sync's own message was popped, so anything left here would have come from the messages that
    // should be ignored.
    EXPECT_TRUE(toApp.empty());
}

TEST_F(PluginBusTest, AnAppRequestIsForwardedOnlyToARunningSupportedClient) {
    FakeZoomClient client(ZOOM_CLIENT_ID);
    ASSERT_TRUE(client.ready());
    const std::string request = R"({"commandId":7,"from":1,"data":[]})";
    struct Case {
        const char* version;  // nullptr: not installed
        const char* error;
    };
    // When the client is not installed or its version is too old, one immediate reply comes back:
    // the request echoed with an errorCode added.
    for (const Case& c : {Case{nullptr, "0:Error ZoomClientNotInstall"},
                          Case{"4.1.9", "0:Error ZoomClientNoSupportedVersion"}}) {
        SCOPED_TRACE(c.error);
        UninstallClient();
        if (c.version) InstallClient(c.version);
        toApp.clear();
        center.post("3rdClientToZoomSdk", request);
        ASSERT_EQ(toApp.size(), 1u);
        const auto reply = nlohmann::json::parse(toApp[0]);
        nlohmann::json expected = nlohmann::json::parse(request);
        expected["errorCode"] = c.error;
        EXPECT_EQ(reply, expected);
        // The reply is pretty-printed, so it contains newlines even though the request had none.
        EXPECT_NE(toApp[0].find('\n'), std::string::npos);  // pretty-printed
    }
    InstallClient("4.2");
    toApp.clear();
    center.post("3rdClientToZoomSdk", request);
    // With a supported version installed and running, nothing goes back to the app; the client
    // receives the request as its content.
    EXPECT_TRUE(toApp.empty());
    ASSERT_TRUE(client.waitForReceived(1));
    EXPECT_EQ(client.received(),
              (std::vector<QString>{kToClient + "\tcontent=" + QString::fromStdString(request)}));

    // Installed and recent enough but not running.
    client.stop();
    // Waits until the bus no longer lists the client's name, so the plug-in sees the client as not
    // running.
    ASSERT_TRUE(PumpUntil([] {
        return !QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QStringLiteral(ZOOM_CLIENT_ID))
                    .value();
    }));
    center.post("3rdClientToZoomSdk", request);
    ASSERT_EQ(toApp.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(toApp[0])["errorCode"], "0:Error ZoomClientNotRunning");
}

TEST_F(PluginBusTest, AfterTheRelayIsReleasedNothingArrives) {
    FakeZoomClient client(ZOOM_CLIENT_ID);
    ASSERT_TRUE(client.ready());
    sync(client);
    // Releasing the relay logs its dealloc and stops traffic in both directions.
    relay.reset();
    EXPECT_TRUE(Logged(log, "-[zmIPCMsgMgr dealloc]."));
    ASSERT_TRUE(client.send(kFromClient, QStringLiteral(R"({"commandId":1,"data":[{"PresenceStatus":2}]})")));
    // Pumps the loop for 500 ms and expects nothing to arrive.
    EXPECT_FALSE(PumpUntil([&] { return !toApp.empty(); }, std::chrono::milliseconds(500)));
    // Requests of the app find no relay either.
    center.post("3rdClientToZoomSdk", std::string(R"({"commandId":1})"));
    EXPECT_TRUE(toApp.empty());
}

TEST(MyIPCBusTest, TheVideoClientSenderNeedsNoPlugin) {
    FakeZoomClient client(ZOOM_CLIENT_ID);
    ASSERT_TRUE(client.ready());
    // MyIPC sends through this process-wide sender; it is cleared at the end so later tests do not
    // inherit it.
    ProcessWide<DistributedNotificationSender>::install(std::make_shared<BusNotificationSender>());
    MyIPC::sendIPCMessageToZoomVideoClient(R"({"commandId":1})");
    MyIPC::sendIPCMessageToZoomVideoClient(std::nullopt);
    ASSERT_TRUE(client.waitForReceived(2));
    EXPECT_EQ(client.received(),
              (std::vector<QString>{kToClient + QStringLiteral("\tcontent={\"commandId\":1}"), kToClient}));
    ProcessWide<DistributedNotificationSender>::install(nullptr);
}

}  // namespace
