/*
 * Exercises VantleBundle and ZoomBridgeHost, which load the plug-in library, and MyIPC's static
 * senders. The plug-in from StubVantle.cpp echoes each post on its incoming name back on the name
 * the fixture observes, and it logs a line each time. Each test gets a fresh temporary folder,
 * notification center and recording log. The last test installs process-wide instances for MyIPC
 * and removes them again at the end.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/ProcessWide.h"
#include "core/SystemLog.h"
#include "services/zoombridge/DistributedNotificationSender.h"
#include "services/zoombridge/InProcessNotificationCenter.h"
#include "services/zoombridge/MyIPC.h"
#include "services/zoombridge/VantleBundle.h"
#include "services/zoombridge/ZoomBridgeHost.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"

namespace {

class BridgeLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects everything the plug-in sends back on this name into toApp, in arrival order.
        center.addObserver("ZoomSdkTo3rdClient",
                           [this](std::string_view, const NotificationContent& c) { toApp.push_back(c); });
    }
    TempFolder folder;
    InProcessNotificationCenter center;
    RecordingSystemLog log;
    std::vector<NotificationContent> toApp;
};

// Each path here yields no bundle. The host's calls must still be harmless on such a path, and
// nothing may be logged.
TEST_F(BridgeLoading, WhatCannotBeLoadedMakesNothing) {
    std::ofstream(folder / "not-a-library.so") << "text";
    for (const std::filesystem::path& file :
         {folder / "missing.so", folder / "not-a-library.so", std::filesystem::path("libvantle.so"),
          std::filesystem::path(), std::filesystem::path(STUB_PLUGIN_V2)}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(VantleBundle::load(file, center, log), nullptr);
        ZoomBridgeHost host(file, center, log);
        host.init3rdSdkBundle();
        EXPECT_FALSE(host.bundleLoaded());
        EXPECT_FALSE(host.hasIpcMsgObj());
        host.registerFeatureOff();
    }
    // Failed loads leave no log lines at all.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(BridgeLoading, ObjectsByClassNameTalkThroughTheHostsCentre) {
    auto bundle = VantleBundle::load(STUB_PLUGIN, center, log);
    ASSERT_TRUE(bundle);
    // The plug-in creates objects only of class "zmIPCMsgMgr" and exports no RegisterFeature, so
    // registerFeature yields no value.
    EXPECT_FALSE(bundle->createObject("zmSdkImplement"));
    EXPECT_FALSE(bundle->createObject("Other"));
    EXPECT_FALSE(bundle->offersRegisterFeature());
    auto relay = bundle->createObject("zmIPCMsgMgr");
    ASSERT_TRUE(relay);
    EXPECT_EQ(bundle->registerFeature(relay, 0), std::nullopt);

    // Every kind of content crosses the C interface and back unchanged.
    const NotificationContent sent[] = {std::string(R"({"commandId":1})"), std::monostate{},
                                        IMPresenceData{true, 0, "Success", 4},
                                        AudioData{false, 3, 5, "Busy", "Headset", "", ""}};
    // Each post reaches the plug-in's observer, which logs "stub: echo" and posts the same content
    // back. That gives the four replies and four log lines checked below.
    for (const auto& c : sent) center.post("3rdClientToZoomSdk", c);
    ASSERT_EQ(toApp.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(toApp[i], sent[i]) << i;
    EXPECT_EQ(log.lines().size(), 4u);

    // Releasing the object removes its observer in the plug-in, so "after" gets no echo. The
    // single observer left is the fixture's own.
    relay.reset();
    center.post("3rdClientToZoomSdk", std::string("after"));
    EXPECT_EQ(toApp.size(), 4u);
    EXPECT_EQ(center.observerCount(), 1u);

    // Once the bundle is gone, the plug-in's calls into the host reach nobody.
    bundle.reset();
    log.clear();
    void* library = ::dlopen(STUB_PLUGIN, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    reinterpret_cast<void (*)(const char*)>(::dlsym(library, "stub_log"))("late");
    ::dlclose(library);  // only the reference just taken
    EXPECT_TRUE(log.lines().empty());
}

// The second init3rdSdkBundle call loads nothing more, so exactly one "bundle was loaded" line is
// logged. hasSdkImpObj stays false because the plug-in offers no "zmSdkImplement".
TEST_F(BridgeLoading, TheHostKeepsWhatThePluginOffers) {
    ZoomBridgeHost host(STUB_PLUGIN, center, log);
    host.init3rdSdkBundle();
    host.init3rdSdkBundle();  // once per run
    ASSERT_TRUE(host.bundleLoaded());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"bundle was loaded"}));
    EXPECT_TRUE(host.hasIpcMsgObj());
    EXPECT_FALSE(host.hasSdkImpObj());
    host.registerFeatureOff();
    host.release();
    EXPECT_FALSE(host.hasIpcMsgObj());
    // release drops the relay object and its observer, leaving only the fixture's observer.
    EXPECT_EQ(center.observerCount(), 1u);
}

// Records each name and user-info pair that MyIPC posts and reports success.
class RecordingSender final : public DistributedNotificationSender {
public:
    bool post(std::string_view name, const UserInfo& userInfo) override {
        posts.emplace_back(std::string(name), userInfo);
        return true;
    }
    std::vector<std::pair<std::string, UserInfo>> posts;
};

TEST_F(BridgeLoading, TheAppsSendersPostAsGiven) {
    auto sender = std::make_shared<RecordingSender>();
    auto sharedCenter = std::make_shared<InProcessNotificationCenter>();
    auto sharedLog = std::make_shared<RecordingSystemLog>();
    // MyIPC's static functions find their sender, center and log through these process-wide
    // installs.
    ProcessWide<DistributedNotificationSender>::install(sender);
    ProcessWide<InProcessNotificationCenter>::install(sharedCenter);
    ProcessWide<SystemLog>::install(sharedLog);

    MyIPC::sendIPCMessageToZoomVideoClient(R"({"commandId":1})");
    // Content without a value is posted with an empty user info, and it is logged as "(null)".
    MyIPC::sendIPCMessageToZoomVideoClient(std::nullopt);
    using Info = DistributedNotificationSender::UserInfo;
    EXPECT_EQ(sender->posts,
              (std::vector<std::pair<std::string, Info>>{
                  {"ZoomLauncher3rdSdkToZoomVideoClient", Info{{"content", R"({"commandId":1})"}}},
                  {"ZoomLauncher3rdSdkToZoomVideoClient", Info{}}}));

    // In process: nothing without a relay, the relay's answer with one.
    std::vector<NotificationContent> answers;
    sharedCenter->addObserver("ZoomSdkTo3rdClient",
                              [&](std::string_view, const NotificationContent& c) { answers.push_back(c); });
    // No relay observes yet, so this message gets no answer.
    MyIPC::sendIPCMessageTo3rdSdkInternal("first");
    EXPECT_TRUE(answers.empty());
    // The host is built on the shared center, so the relay it creates answers what MyIPC posts
    // there.
    ZoomBridgeHost host(STUB_PLUGIN, *sharedCenter, *sharedLog);
    host.init3rdSdkBundle();
    MyIPC::sendIPCMessageTo3rdSdkInternal("second");
    EXPECT_EQ(answers, (std::vector<NotificationContent>{std::string("second")}));
    host.release();
    const auto lines = sharedLog->lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "<< +[MyIPC sendIPCMessageTo3rdSdkInternal:]: content=second"),
        lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "<< +[MyIPC sendIPCMessageToZoomVideoClient:]: content=(null)"),
        lines.end());

    // Uninstalling keeps these instances from leaking into later tests in the same process.
    ProcessWide<DistributedNotificationSender>::install(nullptr);
    ProcessWide<InProcessNotificationCenter>::install(nullptr);
    ProcessWide<SystemLog>::install(nullptr);
}

}  // namespace
