// The start-up update check composed in-process: the controller with the real feed client against
// an https mock offering a newer version, the update windows, private XDG folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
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
#include "services/update/PackageVerifier.h"
#include "services/update/UpdateFeedClient.h"
#include "services/update/UpdatesFolder.h"
#include "support/DebianPackage.h"
#include "support/HttpsMockServer.h"
#include "support/Patience.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScopedProcessWide.h"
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

    // The feed client's settings for the mock server, checking packages against keyring.
    UpdateFeedClient::Config feedConfig(const std::filesystem::path& keyring) const {
        UpdateFeedClient::Config config;
        config.baseUrl = server.origin("updates.test");
        config.runningVersion = std::string(BuildInfo::kVersion);
        config.http.caFile = server.caFile();
        config.http.connectTo = server.connectTo();
        config.package.keyring = keyring;
        config.package.debianPackage = std::string(BuildInfo::kDebianPackage);
        return config;
    }
    // A returning user's controller, without windows, whose update checks go through feed.
    void startCheckingThrough(UpdateFeed& through) {
        updateFeed = &through;
        storeReturningUser();
        installController(MainUiHooks{});
    }
    // The version document offers version as package.
    void serveOffer(const std::string& version, const std::string& package) {
        server.reply(
            "GET", "/orvent/OrventConnect/versionTessaro.json",
            {200,
             {},
             R"({"version":")" + version + R"(","packageName":")" + package + R"(","releaseNotes":""})",
             "application/json"});
    }
    // Serves bytes as the package of that name, with signature beside it.
    void servePackage(const std::string& package, const std::string& bytes, const std::string& signature) {
        server.reply("GET", "/orvent/OrventConnect/" + package, {200, {}, bytes, "application/octet-stream"});
        server.reply("GET", "/orvent/OrventConnect/" + package + ".sig",
                     {200, {}, signature, "application/octet-stream"});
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
    servePackage(package, bytes, key.signatureOf(bytes));

    const UpdateFeedClient::Config config = feedConfig(key.keyring());
    feed = std::make_unique<UpdateFeedClient>(config, sharedDebugLog(), systemLog);
    updateFeed = feed.get();

    storeReturningUser();
    MainUiHooks hooks;
    UpdateWindows::addHooks(hooks, updateWindows);
    installController(hooks);
    const Localize localize = [this](std::string_view key) { return localizer.localizedString(key); };
    const PackageVerifier verifier(config.package);
    updateWindows = std::make_unique<UpdateWindows>(
        UpdateWindows::World{*settings, alerts, *loop, localize, [this] { ++quits; },
                             [&verifier](const std::filesystem::path& p, std::stop_token stop) {
                                 return verifier.refusal(p, stop);
                             }});
    launchDelegate(ControllerHooks(*ui));

    ASSERT_TRUE(loop->runUntil([&] { return updateWindows->updateDialog() != nullptr; }, kPatience));
    UpdateDialog& dialog = *updateWindows->updateDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.updateTextLabel()->text().toStdString(), "Signalcast 99.0.0 is available; you have " +
                                                                  std::string(BuildInfo::kVersion) +
                                                                  ". Would you like to install it now?");
    EXPECT_EQ(dialog.releaseNotesView()->toPlainText().trimmed().toStdString(), "Brighter lights");
    const std::filesystem::path file = UpdatesFolder::defaultFolder() / package;
    EXPECT_EQ(Read(file), bytes);
    EXPECT_EQ(settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate().has_value(), true);

    // Install checks it again with gpgv beside the window, then hands it over.
    const auto opener = std::make_shared<RecordingUrlOpener>();
    const ScopedProcessWide<UrlOpener> openerScope(opener);
    QTest::mouseClick(dialog.installButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.checkingLabel()->text().toStdString(), "Checking the update before it is installed…");
    EXPECT_FALSE(dialog.installButton()->isEnabled());
    ASSERT_TRUE(loop->runUntil([&] { return quits == 1; }, kPatience));
    EXPECT_THAT(opener->files(), ::testing::ElementsAre(file));
}

// Forwards to the feed a case chooses, so one controller meets several servers.
class ChosenFeed final : public UpdateFeed {
public:
    void getAppVersionData(VersionCompletion completion) override {
        current->getAppVersionData(std::move(completion));
    }
    void downloadNewVersionPackage(std::string name, std::string version,
                                   DownloadCompletion completion) override {
        current->downloadNewVersionPackage(std::move(name), std::move(version), std::move(completion));
    }
    std::filesystem::path packageFile(std::string_view name) const override {
        return current->packageFile(name);
    }

    UpdateFeed* current = nullptr;
};

TEST_F(UpdateStartUpTest, AFailedCheckFromTheMenuSaysWhyAndIsNotTheDaysCheck) {
    if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    const ScopedProcessWide<Alerts> alertsScope(std::make_shared<RecordingAlerts>(loop.get()));
    auto& shown = static_cast<RecordingAlerts&>(sharedAlerts());
    const std::string document = "/orvent/OrventConnect/versionTessaro.json";
    const std::string package = "signalcast_99.0.0_amd64.deb";
    const std::string offer = R"({"version":"99.0.0","packageName":")" + package + R"(","releaseNotes":""})";
    const struct {
        const char* name;
        bool reachable;
        MockResponse versionAnswer;
        MockResponse packageAnswer;
        const char* reason;
    } cases[] = {
        {"no server", false, {}, {}, "Couldn't connect to server"},
        {"an error page", true, {503, {}, "<html>Busy</html>", "text/html"}, {}, "HTTP status 503"},
        {"not a version document",
         true,
         {200, {}, "<html>Hello</html>", "text/html"},
         {},
         "the update server's answer is not a valid version document"},
        {"no package",
         true,
         {200, {}, offer, "application/json"},
         {404, {}, "gone", "text/plain"},
         "the update server answered with HTTP status 404"},
    };
    ChosenFeed chosen;
    startCheckingThrough(chosen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("GET", document, c.versionAnswer);
        server.reply("GET", "/orvent/OrventConnect/" + package, c.packageAnswer);
        server.reply("GET", "/orvent/OrventConnect/" + package + ".sig",
                     {200, {}, "signature", "application/octet-stream"});
        UpdateFeedClient::Config config = feedConfig(key.keyring());
        // Port 1 on this machine: nobody listens there.
        config.http.connectTo =
            c.reachable ? server.connectTo() : std::vector<std::string>{"updates.test:443:127.0.0.1:1"};
        feed = std::make_unique<UpdateFeedClient>(config, sharedDebugLog(), systemLog);
        chosen.current = feed.get();
        shown.clear();

        ui->CheckForUpdates(UpdateCheckSender::MenuItem);
        ASSERT_TRUE(loop->runUntil([&] { return !shown.shown().empty(); }, kPatience));
        ASSERT_EQ(shown.shown().size(), 1u);
        EXPECT_EQ(shown.shown()[0].title, "Signalcast");
        EXPECT_THAT(shown.shown()[0].message, ::testing::StartsWith("The check for updates failed: "));
        EXPECT_THAT(shown.shown()[0].message, ::testing::HasSubstr(c.reason));
        EXPECT_EQ(settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate(), std::nullopt);
    }
    feed.reset();  // its threads are done with the chosen feed before it goes
}

// Forwards to a feed and counts the checks that came to an end: a version answer after which no
// download started, or a download's answer (counted once the controller's completion returned).
class SettlingFeed final : public UpdateFeed {
public:
    explicit SettlingFeed(UpdateFeed& feed) : feed_(feed) {}
    void getAppVersionData(VersionCompletion completion) override {
        feed_.getAppVersionData([this, completion = std::move(completion)](VersionData data) {
            const int before = downloads;
            completion(std::move(data));
            if (downloads == before) ++settled;
        });
    }
    void downloadNewVersionPackage(std::string name, std::string version,
                                   DownloadCompletion completion) override {
        ++downloads;
        feed_.downloadNewVersionPackage(
            std::move(name), std::move(version),
            [this, completion = std::move(completion)](bool received, std::optional<UpdateError> e) {
                completion(received, std::move(e));
                ++settled;
            });
    }
    std::filesystem::path packageFile(std::string_view name) const override {
        return feed_.packageFile(name);
    }

    std::atomic<int> downloads{0};
    std::atomic<int> settled{0};

private:
    UpdateFeed& feed_;
};

// Runs one check on the controller and waits until it has come to its end.
void CheckAndSettle(OrventConnectMainUi& ui, SettlingFeed& settling, ManualMainLoop& loop,
                    UpdateCheckSender sender = UpdateCheckSender::None) {
    const int before = settling.settled;
    ui.CheckForUpdates(sender);
    ASSERT_TRUE(loop.runUntil([&] { return settling.settled > before; }, kPatience));
    loop.runPending();
}

// A version refused for its signature is fetched once: later checks leave it until the feed names
// another version, or the user checks from the menu.
TEST_F(UpdateStartUpTest, AVersionRefusedForItsSignatureIsNotFetchedAgainUntilAnotherIsOffered) {
    if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    const TestSigningKey revoked(keyFolder / "revoked", "Withdrawn", TestSigningKey::Kind::Revoked);
    ASSERT_TRUE(revoked.valid()) << revoked.error();
    const ScopedProcessWide<Alerts> alertsScope(std::make_shared<RecordingAlerts>(loop.get()));
    auto& shown = static_cast<RecordingAlerts&>(sharedAlerts());
    // The feed offers version, signed by the revoked key; the package's path on the server.
    const auto offer = [&](const std::string& version) {
        const std::string package = "signalcast_" + version + "_amd64.deb";
        serveOffer(version, package);
        const std::string bytes =
            DebianPackage("bytes", "debian-binary", BuildInfo::kDebianPackage, version + "-1");
        servePackage(package, bytes, revoked.signatureOf(bytes));
        return "/orvent/OrventConnect/" + package;
    };
    feed = std::make_unique<UpdateFeedClient>(feedConfig(revoked.keyring()), sharedDebugLog(), systemLog);
    SettlingFeed settling(*feed);
    startCheckingThrough(settling);
    const auto check = [&](UpdateCheckSender sender) { CheckAndSettle(*ui, settling, *loop, sender); };

    const std::string first = offer("99.0.0");
    check(UpdateCheckSender::None);
    check(UpdateCheckSender::None);
    EXPECT_EQ(server.requestsTo(first).size(), 1u);
    EXPECT_EQ(settling.downloads, 1);
    // Another offered version is fetched; a check from the menu fetches even a refused one, and
    // says why it was refused.
    const std::string second = offer("99.0.1");
    check(UpdateCheckSender::None);
    check(UpdateCheckSender::None);
    EXPECT_EQ(server.requestsTo(second).size(), 1u);
    EXPECT_THAT(shown.messages(), ::testing::IsEmpty());
    check(UpdateCheckSender::MenuItem);
    EXPECT_EQ(server.requestsTo(second).size(), 2u);
    ASSERT_EQ(shown.shown().size(), 1u);
    EXPECT_THAT(shown.shown()[0].message, ::testing::HasSubstr("the package is signed by a revoked key"));
    check(UpdateCheckSender::None);
    EXPECT_EQ(server.requestsTo(second).size(), 2u);
    EXPECT_EQ(settling.downloads, 3);
    feed.reset();  // its threads are done with the settling feed before it goes
}

// A version refused for what it is (its name, size, content or control fields) is fetched once
// too. A check that came to no verdict (a server error, a dpkg-deb that could not read the control
// fields on this machine) is not remembered: the next check, on a sound server and machine, fetches
// the package again and offers it.
TEST_F(UpdateStartUpTest, AVersionRefusedForWhatItIsIsFetchedOnceAndACheckWithoutAVerdictIsNot) {
    if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    ASSERT_TRUE(key.valid()) << key.error();
    const std::string_view program = BuildInfo::kDebianPackage;
    const auto built = [&](const std::string& name, const std::string& version) {
        return DebianPackage("bytes", "debian-binary", name, version);
    };
    // The real dpkg-deb, on a machine without its temporary folder or without tar.
    const std::filesystem::path dpkgDeb = PackageVerifier::Config{}.dpkgDeb;
    const std::string gone = (keyFolder / "gone").string();
    const std::string runReal = " exec '" + dpkgDeb.string() + "' \"$@\"\n";
    const std::string noTmpdir = "TMPDIR='" + gone + "'" + runReal;
    const std::string noTar = "PATH='" + gone + "'" + runReal;
    const std::string unread =
        "Update package refused: the package's control fields cannot be read (dpkg-deb exit 2)";
    const struct {
        const char* what;
        std::string version;
        std::string package;  // the name the feed gives
        std::string bytes;
        // What the first check meets; the second meets the server's signature and the real
        // dpkg-deb. The .sig's answer when not the signature of bytes, and a stand-in's script.
        std::optional<int> signatureStatus;
        std::optional<std::string> dpkgDebScript;
        std::size_t fetches;  // of the package, in two checks
        int downloads;        // started, in two checks
        int offeredAt;        // the check that offered the update (0: none)
    } cases[] = {
        {"a name that is no Debian package's", "99.0.1", "signalcast_99.0.1.desktop", "[Desktop Entry]\n",
         std::nullopt, std::nullopt, 0, 1, 0},
        {"an HTML page", "99.0.2", "signalcast_99.0.2_amd64.deb", "<html>Moved</html>", std::nullopt,
         std::nullopt, 1, 1, 0},
        {"an over-size package", "99.0.3", "signalcast_99.0.3_amd64.deb",
         DebianPackage(std::string(64 * 1024, 'x'), "debian-binary", program, "99.0.3-1"), std::nullopt,
         std::nullopt, 1, 1, 0},
        {"another program's package", "99.0.4", "signalcast_99.0.4_amd64.deb",
         built("otherprogram", "99.0.4-1"), std::nullopt, std::nullopt, 1, 1, 0},
        {"an older signed build", "99.0.5", "signalcast_99.0.5_amd64.deb",
         built(std::string(program), "0.0.1-1"), std::nullopt, std::nullopt, 1, 1, 0},
        {"the whole Debian version offered", "99.0.6-1", "signalcast_99.0.6-1_amd64.deb",
         built(std::string(program), "99.0.6-1"), std::nullopt, std::nullopt, 2, 2, 1},
        {"a server error for the signature", "99.0.7", "signalcast_99.0.7_amd64.deb",
         built(std::string(program), "99.0.7-1"), 503, std::nullopt, 1, 2, 2},
        {"no temporary folder for dpkg-deb", "99.0.8", "signalcast_99.0.8_amd64.deb",
         built(std::string(program), "99.0.8-1"), std::nullopt, noTmpdir, 2, 2, 2},
        {"no tar for dpkg-deb", "99.0.9", "signalcast_99.0.9_amd64.deb",
         built(std::string(program), "99.0.9-1"), std::nullopt, noTar, 2, 2, 2},
    };
    ChosenFeed chosen;
    SettlingFeed settling(chosen);
    startCheckingThrough(settling);
    const std::filesystem::path standIn = keyFolder / "dpkg-deb";
    // The feed the next check goes through, with dpkg-deb at that path.
    const auto useFeed = [&](const std::filesystem::path& dpkgDebPath) {
        UpdateFeedClient::Config config = feedConfig(key.keyring());
        config.package.maxPackageBytes = 64 * 1024;
        config.package.dpkgDeb = dpkgDebPath;
        feed = std::make_unique<UpdateFeedClient>(config, sharedDebugLog(), systemLog);
        chosen.current = feed.get();
    };
    const auto offered = [&] {
        return settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate().has_value();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serveOffer(c.version, c.package);
        servePackage(c.package, c.bytes, key.signatureOf(c.bytes));
        if (c.signatureStatus)
            server.reply("GET", "/orvent/OrventConnect/" + c.package + ".sig",
                         {*c.signatureStatus, {}, "", "text/plain"});
        if (c.dpkgDebScript) {
            std::ofstream(standIn) << "#!/bin/sh\n" << *c.dpkgDebScript;
            std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
        }
        settings->StoreSettings_RefusedUpdate(std::nullopt);
        settings->StoreSettings_ConfigureOptionsLastUpdateCheckDate(std::nullopt);
        systemLog.clear();
        const int before = settling.downloads;
        useFeed(c.dpkgDebScript ? standIn : dpkgDeb);
        CheckAndSettle(*ui, settling, *loop);
        EXPECT_EQ(offered(), c.offeredAt == 1);
        // The real dpkg-deb met the broken machine.
        if (c.dpkgDebScript) {
            EXPECT_THAT(systemLog.lines(), ::testing::Contains(unread));
        }
        servePackage(c.package, c.bytes, key.signatureOf(c.bytes));
        useFeed(dpkgDeb);
        CheckAndSettle(*ui, settling, *loop);
        EXPECT_EQ(offered(), c.offeredAt != 0);
        EXPECT_EQ(server.requestsTo("/orvent/OrventConnect/" + c.package).size(), c.fetches);
        EXPECT_EQ(settling.downloads - before, c.downloads);
        const bool remembered = c.offeredAt == 0;
        EXPECT_EQ(settings->ReadSettings_RefusedUpdate(),
                  remembered ? std::optional(c.package + " " + c.version) : std::nullopt);
    }
    feed.reset();  // its threads are done with the chosen feed before it goes
}

// Only gpgv's own verdict is remembered: a check without gpgv, or one whose gpgv was ended by a
// signal, refuses this time only. Once gpgv is there the same version is fetched and offered.
TEST_F(UpdateStartUpTest, ASignatureCheckThatCouldNotRunIsNotRemembered) {
    if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    ASSERT_TRUE(key.valid()) << key.error();
    const std::string package = "signalcast_99.0.0_amd64.deb";
    const std::string bytes = DebianPackage();
    serveOffer("99.0.0", package);
    servePackage(package, bytes, key.signatureOf(bytes));
    const std::filesystem::path killed = keyFolder / "gpgv-killed";
    std::ofstream(killed) << "#!/bin/sh\nkill -KILL $$\n";
    std::filesystem::permissions(killed, std::filesystem::perms::owner_all);
    const struct {
        const char* what;
        std::filesystem::path gpgv;
        std::size_t fetches;  // of the package so far
        bool offered;
    } cases[] = {
        {"no gpgv", keyFolder / "no-gpgv", 0, false},
        {"gpgv ended by a signal", killed, 1, false},
        {"gpgv ended by a signal again", killed, 2, false},
        {"gnupg installed", "/usr/bin/gpgv", 3, true},
    };
    ChosenFeed chosen;
    SettlingFeed settling(chosen);
    startCheckingThrough(settling);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFeedClient::Config config = feedConfig(key.keyring());
        config.package.gpgv = c.gpgv;
        feed = std::make_unique<UpdateFeedClient>(config, sharedDebugLog(), systemLog);
        chosen.current = feed.get();
        CheckAndSettle(*ui, settling, *loop);
        EXPECT_EQ(server.requestsTo("/orvent/OrventConnect/" + package).size(), c.fetches);
        EXPECT_EQ(settings->ReadSettings_RefusedUpdate(), std::nullopt);
        EXPECT_EQ(settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate().has_value(), c.offered);
    }
    feed.reset();  // its threads are done with the chosen feed before it goes
}

}  // namespace
