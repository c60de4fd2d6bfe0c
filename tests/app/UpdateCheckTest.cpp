// The main window controller's update check and automatic test over a fake feed, a fake wall clock
// running on the manual main loop's virtual time, and recording alerts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppWorld.h"
#include "app/BuildInfo.h"
#include "app/OrventConnectMainUi.h"
#include "app/SignalcastApplication.h"
#include "core/ConfigurationSettings.h"
#include "services/update/UpdateFeed.h"
#include "support/RecordingAlerts.h"
#include "support/ScopedProcessWide.h"

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps every request; the test answers them, standing in for the feed's threads.
class FakeFeed final : public UpdateFeed {
public:
    // Each completion is kept for the test to call later, on whatever thread it chooses.
    void getAppVersionData(VersionCompletion completion) override {
        versionRequests.push_back(std::move(completion));
    }
    // Only the package name is recorded; the second argument is ignored.
    void downloadNewVersionPackage(std::string name, std::string, DownloadCompletion completion) override {
        downloads.push_back(name);
        downloadRequests.push_back(std::move(completion));
    }
    // Gives "/updates/<name>", the path the install prompt is expected to carry.
    std::filesystem::path packageFile(std::string_view name) const override {
        return std::filesystem::path("/updates") / name;
    }

    std::vector<VersionCompletion> versionRequests;
    std::vector<std::string> downloads;
    std::vector<DownloadCompletion> downloadRequests;
};

// Version data carrying only an error. The code kAlreadyUpToDate is the feed's up-to-date answer,
// which the controller treats as an answer rather than a failure.
UpdateFeed::VersionData Error(long code) {
    return {{}, {}, {}, UpdateError{"errorDomain", code, "text", "reason"}};
}
// A newer version with its package name and HTML notes, and no error.
UpdateFeed::VersionData Offer() { return {"9.1.0", "signalcast_9.1.0.deb", "<p>New</p>", std::nullopt}; }

// Whole seconds in UTC, with the time of day defaulting to midnight.
sys_seconds At(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

class UpdateCheckTest : public AppWorld {
protected:
    UpdateCheckTest() {
        updateFeed = &feed;
        // The wall clock moves with the main loop's virtual time.
        wallClock = [this] { return wallStart + duration_cast<system_clock::duration>(libraryClock->now()); };
    }

    void makeController() {
        MainUiHooks hooks;
        // Each offer the controller asks the user to install is recorded here.
        hooks.promptUserToInstallUpdate = [this](const UpdateOffer& offer) { prompts.push_back(offer); };
        installController(std::move(hooks));
    }

    std::optional<std::string> lastCheck() const {
        return settings->ReadSettings_ConfigureOptionsLastUpdateCheckDate();
    }

    FakeFeed feed;
    // Thirty seconds before midnight, so a short advance of the loop changes the date.
    system_clock::time_point wallStart = At(2024, 3, 5, 23, 59, 30);
    std::vector<UpdateOffer> prompts;
    const ScopedProcessWide<Alerts> alertsScope{std::make_shared<RecordingAlerts>(loop.get())};
    // Declared after alertsScope, so sharedAlerts() already answers the recording alerts when this
    // reference is bound.
    RecordingAlerts& shownAlerts = static_cast<RecordingAlerts&>(sharedAlerts());
};

// Only an answer is the day's check; a failure is said, with its reason, to the menu alone.
TEST_F(UpdateCheckTest, AnAnswerStoresTheDayAFailureDoesNotAndOnlyTheMenuHearsOfEither) {
    const struct {
        UpdateCheckSender sender;
        long code;
        const char* reason;
        std::optional<std::string> stored;
        const char* alert;
    } cases[] = {
        {UpdateCheckSender::MenuItem, UpdateFeed::kAlreadyUpToDate, "", "2024-03-05", "mainUI-alreadyUpdate"},
        {UpdateCheckSender::None, UpdateFeed::kAlreadyUpToDate, "", "2024-03-05", nullptr},
        {UpdateCheckSender::MenuItem, 7, "Could not resolve host: updates.test", std::nullopt,
         "mainUI-updateCheckFailed Could not resolve host: updates.test"},
        {UpdateCheckSender::None, 3840, "not a version document", std::nullopt, nullptr},
    };
    makeController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case starts with no stored check date, so any date found afterwards was written by
        // this case.
        settings->StoreSettings_ConfigureOptionsLastUpdateCheckDate(std::nullopt);
        shownAlerts.clear();
        feed.versionRequests.clear();
        ui->CheckForUpdates(c.sender);
        ASSERT_EQ(feed.versionRequests.size(), 1u);
        // The answer arrives on a thread of the feed; the main thread does the rest.
        std::thread([&] {
            feed.versionRequests[0]({{}, {}, {}, UpdateError{"errorDomain", c.code, "text", c.reason}});
        }).join();
        // Nothing is stored or shown until the main loop runs the queued work.
        EXPECT_EQ(lastCheck(), std::nullopt);
        EXPECT_THAT(shownAlerts.messages(), IsEmpty());
        loop->runPending();
        // An up-to-date answer stores the wall clock's date, 2024-03-05. A failure stores nothing.
        EXPECT_EQ(lastCheck(), c.stored);
        if (c.alert) {
            ASSERT_EQ(shownAlerts.shown().size(), 1u);
            EXPECT_EQ(shownAlerts.shown()[0].title, "Signalcast");
            EXPECT_EQ(shownAlerts.shown()[0].message, c.alert);
            // Being up to date is news; a failed check is an error.
            EXPECT_EQ(shownAlerts.shown()[0].kind,
                      c.code == UpdateFeed::kAlreadyUpToDate ? Alerts::Kind::Notice : Alerts::Kind::Error);
            EXPECT_TRUE(shownAlerts.shown()[0].onMainThread);
        } else {
            EXPECT_THAT(shownAlerts.messages(), IsEmpty());
        }
        EXPECT_THAT(feed.downloads, IsEmpty());
    }
}

TEST_F(UpdateCheckTest, ADownloadedPackageIsOfferedAndAFailedOneLeavesNothing) {
    makeController();
    ui->CheckForUpdates(UpdateCheckSender::MenuItem);
    // The offer is answered on the test thread, and a download of the offered package starts at
    // once.
    feed.versionRequests.at(0)(Offer());
    ASSERT_THAT(feed.downloads, ElementsAre("signalcast_9.1.0.deb"));
    // A failed download stores no date, prompts nothing, and shows the failure's reason in an
    // error alert.
    feed.downloadRequests.at(0)(false, UpdateError{"HTTP status", 404, "Error retrieving package from server",
                                                   "the update server answered with HTTP status 404"});
    loop->runPending();
    EXPECT_EQ(lastCheck(), std::nullopt);
    EXPECT_THAT(prompts, IsEmpty());
    EXPECT_THAT(shownAlerts.messages(),
                ElementsAre("mainUI-updateCheckFailed the update server answered with HTTP status 404"));
    shownAlerts.clear();

    // The day is taken when the check starts, not when the package arrives.
    ui->CheckForUpdates(UpdateCheckSender::None);
    // The clock moves from 23:59:30 on 03-05 to 00:00:30 on 03-06 before the answer comes, yet
    // 03-05 is stored.
    loop->advance(minutes(1));
    feed.versionRequests.at(1)(Offer());
    feed.downloadRequests.at(1)(true, std::nullopt);
    // Even a successful download prompts only once the main loop runs.
    EXPECT_THAT(prompts, IsEmpty());
    loop->runPending();
    EXPECT_EQ(lastCheck(), "2024-03-05");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].versionNewOfApp, "9.1.0");
    EXPECT_EQ(prompts[0].oldVersion, BuildInfo::kVersion);
    EXPECT_EQ(prompts[0].htmlString, "<p>New</p>");
    EXPECT_EQ(prompts[0].package, "/updates/signalcast_9.1.0.deb");
}

TEST_F(UpdateCheckTest, AnAnswerAfterTheControllerWentDoesNothing) {
    makeController();
    ui->CheckForUpdates(UpdateCheckSender::MenuItem);
    // Destroying the controller before its answer arrives must leave the date unstored and no
    // alert shown.
    ui.reset();
    feed.versionRequests.at(0)(Error(UpdateFeed::kAlreadyUpToDate));
    loop->runPending();
    EXPECT_EQ(lastCheck(), std::nullopt);
    EXPECT_THAT(shownAlerts.messages(), IsEmpty());
}

// Due means the wall clock is at least one second past midnight of the last check date plus the
// frequency in days. With frequency "1" and last date 2024-03-01, the check is due from 2024-03-02
// 00:00:01 on.
TEST_F(UpdateCheckTest, ACheckIsDueOneWholeSecondAfterTheFrequencyHasPassed) {
    const struct {
        std::optional<std::string> frequency;
        std::optional<std::string> last;
        sys_time<milliseconds> now;
        bool due;
    } cases[] = {
        {"1", "2024-03-01", At(2024, 3, 2), false},
        {"1", "2024-03-01", At(2024, 3, 2) + milliseconds(999), false},
        {"1", "2024-03-01", At(2024, 3, 2, 0, 0, 1), true},
        {"10", "2024-03-01", At(2024, 3, 11, 0, 0, 1), true},
        {"10", "2024-03-01", At(2024, 3, 10, 23, 59, 59), false},
        {"05", "2024-03-01", At(2024, 3, 6, 0, 0, 1), true},
        {"", "2024-03-01", At(2024, 3, 1, 0, 0, 1), true},  // no digits: 0 days
        {std::nullopt, "2024-03-01", At(2024, 3, 1), false},
        {"99999999999", "2024-03-01", At(2090, 1, 1), false},  // no overflow into "due"
        {"1", std::nullopt, At(2024, 3, 1), true},
        {"1", "1 March 2024", At(2024, 3, 1), true},  // unreadable: as if none were stored
        {"1", "2024-03-06", At(2024, 3, 5), false},   // a day ahead of the clock waits for it
    };
    makeController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency.value_or("(none)") + " " + c.last.value_or("(none)"));
        settings->StoreSettings_ConfigureOptionsFrequency(c.frequency);
        settings->StoreSettings_ConfigureOptionsLastUpdateCheckDate(c.last);
        // wallStart is chosen so that the wall clock reads exactly c.now at the loop's current
        // virtual time.
        wallStart = c.now - duration_cast<milliseconds>(libraryClock->now());
        EXPECT_EQ(ui->isUpdateCheckDue(), c.due);
        feed.versionRequests.clear();
        // The automatic test sends a request exactly when the check is due.
        ui->AutoUpdateProcessing();
        EXPECT_EQ(feed.versionRequests.size(), c.due ? 1u : 0u);
    }
}

TEST_F(UpdateCheckTest, StartUpChecksAlwaysAndTheTimerWhenDueAndSwitchedOn) {
    storeReturningUser();
    settings->StoreSettings_ConfigureOptionsEnableAutoUpdates("0");
    makeController();
    // Automatic updates are switched off ("0") before the launch; the start-up check is expected
    // anyway.
    launchDelegate(ControllerHooks(*ui));
    // "0" stops only the automatic test: the start-up check runs.
    ASSERT_EQ(feed.versionRequests.size(), 1u);
    feed.versionRequests[0](Error(7));  // a failure is no day's check, and at start-up silent
    loop->runPending();
    EXPECT_EQ(lastCheck(), std::nullopt);
    EXPECT_THAT(shownAlerts.messages(), IsEmpty());

    // Each interval moves the clock by three hours, as the dates in these comments show.
    loop->advance(OrventConnectMainUi::kUpdateCheckInterval);  // 03-06 02:59:30
    // With automatic updates off, the timer's test sends no request.
    EXPECT_EQ(feed.versionRequests.size(), 1u);
    ui->CheckForUpdates(UpdateCheckSender::MenuItem);
    ASSERT_EQ(feed.versionRequests.size(), 2u);
    feed.versionRequests[1](Error(UpdateFeed::kAlreadyUpToDate));
    loop->runPending();
    // The menu check's up-to-date answer stores 03-06 and shows the notice.
    EXPECT_EQ(lastCheck(), "2024-03-06");
    EXPECT_THAT(shownAlerts.messages(), ElementsAre("mainUI-alreadyUpdate"));

    // Switched on with the frequency 1: the first test after 03-07 00:00:00 checks.
    settings->StoreSettings_ConfigureOptionsEnableAutoUpdates("1");
    settings->StoreSettings_ConfigureOptionsFrequency("1");
    // Seven more intervals bring the clock to 23:59:30 on 03-06. With the last check on 03-06 and
    // a frequency of 1, the check is not due before 03-07 00:00:01, so no request is sent.
    for (int i = 0; i < 7; ++i) loop->advance(OrventConnectMainUi::kUpdateCheckInterval);  // 03-06 23:59:30
    EXPECT_EQ(feed.versionRequests.size(), 2u);
    // The next interval reaches 02:59:30 on 03-07, past the due time, so the timer sends its
    // request.
    loop->advance(OrventConnectMainUi::kUpdateCheckInterval);  // 03-07 02:59:30
    EXPECT_EQ(feed.versionRequests.size(), 3u);
}

}  // namespace
