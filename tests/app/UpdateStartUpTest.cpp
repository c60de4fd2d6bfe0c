// The start-up update check composed in-process: the controller with the real feed client against
// an https mock offering a newer version, the update windows, private XDG folders.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <fstream>
#include <memory>
#include <string>

#include "AppWorld.h"
#include "QtTestApplication.h"
#include "app/BuildInfo.h"
#include "app/SignalcastApplication.h"
#include "app/UpdateWindows.h"
#include "core/DebugLog.h"
#include "core/SystemLog.h"
#include "services/update/UpdateFeedClient.h"
#include "services/update/UpdatesFolder.h"
#include "support/DebianPackage.h"
#include "support/HttpsMockServer.h"
#include "support/TempFolder.h"
#include "support/TestSigningKey.h"
#include "ui/ReleaseNotesView.h"
#include "ui/UpdateDialog.h"

namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UpdateStartUpTest : public AppWorld {
protected:
    // The English texts, so the dialog's line is filled as the user sees it.
    UpdateStartUpTest() : AppWorld(Localizer(Localizer::defaultTable())) {}

    void closeWindows() override {
        // The feed's threads end before the controller their answers reach goes.
        feed.reset();
        updateWindows.reset();
    }

    HttpsMockServer server{{"updates.test"}};
    TempFolder keyFolder;
    TestSigningKey key{keyFolder.path()};
    std::unique_ptr<UpdateFeedClient> feed;
    std::unique_ptr<UpdateWindows> updateWindows;
    int quits = 0;
};

TEST_F(UpdateStartUpTest, ANewerVersionIsDownloadedAndOfferedAtStartUp) {
    if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    ASSERT_TRUE(key.valid()) << key.error();
    const std::string bytes = DebianPackage();
    const std::string package = "signalcast_99.0.0_amd64.deb";
    server.reply("GET", "/orvent/OrventConnect/versionTessaro.json",
                 {200,
                  {},
                  R"({"version":"99.0.0","packageName":")" + package +
                      R"(","releaseNotes":"<html><body><p>Brighter lights</p></body></html>"})",
                  "application/json"});
    server.reply("GET", "/orvent/OrventConnect/" + package, {200, {}, bytes, "application/octet-stream"});
    server.reply("GET", "/orvent/OrventConnect/" + package + ".sig",
                 {200, {}, key.signatureOf(bytes), "application/octet-stream"});

    UpdateFeedClient::Config config;
    config.baseUrl = server.origin("updates.test");
    config.runningVersion = std::string(BuildInfo::kVersion);
    config.http.caFile = server.caFile();
    config.http.connectTo = server.connectTo();
    config.package.keyring = key.keyring();
    feed = std::make_unique<UpdateFeedClient>(config, sharedDebugLog(), systemLog);
    updateFeed = feed.get();

    storeReturningUser();
    MainUiHooks hooks;
    UpdateWindows::addHooks(hooks, updateWindows);
    installController(hooks);
    const Localize localize = [this](std::string_view key) { return localizer.localizedString(key); };
    updateWindows = std::make_unique<UpdateWindows>(
        UpdateWindows::World{*settings, alerts, localize, [this] { ++quits; }});
    launchDelegate(ControllerHooks(*ui));

    ASSERT_TRUE(
        loop->runUntil([&] { return updateWindows->updateDialog() != nullptr; }, std::chrono::seconds(20)));
    UpdateDialog& dialog = *updateWindows->updateDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.updateTextLabel()->text().toStdString(), "Signalcast 99.0.0 is available; you have " +
                                                                  std::string(BuildInfo::kVersion) +
                                                                  ". Would you like to install it now?");
    EXPECT_EQ(dialog.releaseNotesView()->toPlainText().trimmed().toStdString(), "Brighter lights");
    const std::filesystem::path file = UpdatesFolder::defaultFolder() / package;
    EXPECT_EQ(Read(file), bytes);
    EXPECT_EQ(settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate().has_value(), true);
}

}  // namespace
