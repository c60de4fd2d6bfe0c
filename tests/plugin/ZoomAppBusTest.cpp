// The Zoom connection with the real plug-in on a private session bus: the fake Zoom client's
// presence reaches the lights.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeZoomClient.h"
#include "QtTestApplication.h"
#include "connections/ConnectionsFixture.h"
#include "connections/zoom/ZoomBridgeHooks.h"
#include "core/ProcessWide.h"
#include "services/zoombridge/ZoomBridgeHost.h"
#include "support/RecordingSystemLog.h"

namespace {

class ZoomAppOnTheBus : public ConnectionsFixture {
protected:
    // The initializer list reads center and log, which are declared above host, so both exist
    // before host is built; declaring host first would hand it members that are not yet
    // constructed.
    ZoomAppOnTheBus() : host(std::make_shared<ZoomBridgeHost>(VANTLE_PLUGIN, center, *log)) {
        // The connection's own lines go to the process-wide system log.
        ProcessWide<SystemLog>::install(log);
        set->zoom().setServiceHooks(std::make_shared<ZoomBridgeHooks>(set->zoom(), host, center));
    }
    // Undoes the constructor in reverse: the hooks are taken off the connection before the host is
    // released, and the process-wide log is uninstalled last.
    ~ZoomAppOnTheBus() override {
        set->zoom().setServiceHooks(nullptr);
        host->release();
        ProcessWide<SystemLog>::install(nullptr);
    }

    InProcessNotificationCenter center;
    std::shared_ptr<RecordingSystemLog> log = std::make_shared<RecordingSystemLog>();
    std::shared_ptr<ZoomBridgeHost> host;
};

TEST_F(ZoomAppOnTheBus, TheClientsPresenceShowsOnTheLight) {
    ZoomApp& zoom = set->zoom();
    zoom.InitializeVariables();
    // The first log line must be the host's load report, so nothing may be written to the
    // recording log before InitializeVariables.
    ASSERT_TRUE(host->bundleLoaded());
    EXPECT_TRUE(host->hasIpcMsgObj());
    EXPECT_TRUE(host->hasSdkImpObj());
    EXPECT_EQ(log->lines().front(), "bundle was loaded");

    // Both looks are set and the connection enabled, but the light stays off until a presence
    // message arrives.
    plugLights({{4, "ZOOM"}});
    setLook(zoom, GridStatus::IncomingCall, 0, "color-red");
    setLook(zoom, GridStatus::Available, 0, "color-green");
    zoom.EnableApplicationConnection();
    EXPECT_FALSE(show(0).on);

    FakeZoomClient client(ZOOM_CLIENT_ID);
    ASSERT_TRUE(client.ready());
    // PresenceStatus 2 must end as "IncomingCall" (checked below), and PresenceStatus 1 later as
    // "Online".
    const QString incoming = QStringLiteral(R"({"commandId":1,"data":[{"PresenceStatus":2}]})");
    ASSERT_TRUE(client.send(QStringLiteral("ZoomVideoClientToZoomLauncher3rdSdk"), incoming));
    // The message crosses the private session bus, so the loop is pumped until the connection has
    // handled it rather than checked at once.
    ASSERT_TRUE(PumpUntil([&] { return zoom.ZoomCurrentStatus() == "IncomingCall"; }));
    EXPECT_TRUE(zoom.bZoomStatusBusy());
    EXPECT_TRUE(show(0).on);
    EXPECT_GT(show(0).red, 0);
    EXPECT_EQ(show(0).green, 0);
    const auto lines = log->lines();
    // The connection logs the client's JSON text unchanged inside the dictionary line, so an exact
    // match on the whole line is required.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        ">> -[ZoomApp on3rdSdkMessageResponse:]: dict = {content = " +
                            incoming.toStdString() + "}"),
              lines.end());

    // Switched on again (RegisterFeature 0 once more): presence still arrives as the JSON text.
    zoom.DisableApplicationConnection();
    zoom.EnableApplicationConnection();
    ASSERT_TRUE(client.send(QStringLiteral("ZoomVideoClientToZoomLauncher3rdSdk"),
                            QStringLiteral(R"({"commandId":1,"data":[{"PresenceStatus":1}]})")));
    ASSERT_TRUE(PumpUntil([&] { return zoom.ZoomCurrentStatus() == "Online"; }));
    EXPECT_GT(show(0).green, 0);
}

}  // namespace
