// The main window controller's software update: the check, the automatic test, the prompt and the
// options window.
#include <chrono>
#include <memory>

#include "app/BuildInfo.h"
#include "app/OrventConnectMainUi.h"
#include "core/Alerts.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/SettingsReaders.h"
#include "services/update/UpdateFeed.h"

namespace {

std::chrono::system_clock::time_point WallNow(const OrventConnectMainUi::World& world) {
    return world.wallClock ? world.wallClock() : std::chrono::system_clock::now();
}

}  // namespace

void OrventConnectMainUi::CheckForUpdates(UpdateCheckSender sender) {
    if (!world_.updateFeed) {
        sharedDebugLog().WriteToLogFile("OrventConnectMainUi: nothing provides the update feed yet");
        return;
    }
    // A check from the menu fetches even a version refused before.
    if (sender == UpdateCheckSender::MenuItem) world_.settings.StoreSettings_RefusedUpdate(std::nullopt);
    const std::string checkDate = SettingsReaders::formatUpdateCheckDate(WallNow(world_));
    UpdateFeed& feed = *world_.updateFeed;
    MainLoop& loop = world_.loop;
    const std::weak_ptr<const bool> alive = alive_;
    // The completions run on the feed's threads. Their work for the user goes to the main thread
    // without waiting there, so a quit that waits for the feed can never wait on an alert.
    // A check from the menu says why it failed; automatic and start-up checks stay silent (the
    // debug log has the feed's own lines).
    const auto tellFailed = [this, &loop, alive, sender](std::string reason) {
        if (sender != UpdateCheckSender::MenuItem) return;
        if (reason.empty()) reason = "the update server's answer is not a valid version document";
        loop.post([this, alive, reason] {
            if (alive.expired()) return;
            (void)sharedAlerts().display(
                "Signalcast",
                WithValue(world_.localizer.localizedString("mainUI-updateCheckFailed"), reason));
        });
    };
    feed.getAppVersionData(
        [this, &feed, &loop, alive, sender, checkDate, tellFailed](UpdateFeed::VersionData data) {
            if (data.error || !data.version || !data.packageName || !data.releaseNotes) {
                const bool current = data.error && data.error->code == UpdateFeed::kAlreadyUpToDate;
                // Only an answer counts as the day's check: after a failure the next automatic test
                // tries again.
                if (!current) {
                    tellFailed(data.error ? data.error->reason : std::string());
                    return;
                }
                loop.post([this, alive, checkDate, tell = sender == UpdateCheckSender::MenuItem] {
                    if (alive.expired()) return;
                    world_.settings.StoreSettings_ConfigureOptionsLastUpdateCheckDate(checkDate);
                    if (tell)
                        (void)sharedAlerts().display("Signalcast",
                                                     world_.localizer.localizedString("mainUI-alreadyUpdate"),
                                                     Alerts::Kind::Notice);
                });
                return;
            }
            const std::string packageName = *data.packageName;
            // A version refused for what it is (its name, size, content, signature or control
            // fields) would be refused again: it is not fetched until the feed names another one.
            const std::string offered = packageName + " " + *data.version;
            if (world_.settings.ReadSettings_RefusedUpdate() == offered) {
                sharedDebugLog().WriteToLogFile("OrventConnectMainUi: the update " + offered +
                                                " was refused before and is not fetched again");
                return;
            }
            feed.downloadNewVersionPackage(
                packageName, *data.version,
                [this, &feed, &loop, alive, tellFailed, checkDate, packageName, offered, data](
                    bool, std::optional<UpdateError> error) {
                    if (error) {
                        if (error->domain == UpdateFeed::kVersionRefused)
                            loop.post([this, alive, offered] {
                                if (!alive.expired()) world_.settings.StoreSettings_RefusedUpdate(offered);
                            });
                        tellFailed(error->reason);
                        return;
                    }
                    loop.post([this, alive, checkDate, data, package = feed.packageFile(packageName)] {
                        if (alive.expired()) return;
                        world_.settings.StoreSettings_ConfigureOptionsLastUpdateCheckDate(checkDate);
                        PromptUserToInstallUpdate(*data.version, *data.releaseNotes, package);
                    });
                });
        });
}

bool OrventConnectMainUi::isUpdateCheckDue() const {
    using namespace std::chrono;
    const std::optional<std::string> last =
        world_.settings.ReadSettings_ConfigureOptionsLastUpdateCheckDate();
    if (!last) return true;
    const std::optional<sys_days> day = SettingsReaders::parseUpdateCheckDate(last);
    // A date this application did not write would otherwise stop the automatic checks for good.
    if (!day) return true;
    const long long days =
        SettingsReaders::leadingInteger(world_.settings.ReadSettings_ConfigureOptionsFrequency());
    const sys_seconds dueFrom = sys_seconds(*day) + seconds(days * 86400);
    // Due once at least one whole second has passed since then; counted in seconds, so no number of
    // days can overflow the clock's finer ticks.
    return (floor<seconds>(WallNow(world_)) - dueFrom).count() >= 1;
}

void OrventConnectMainUi::AutoUpdateProcessing() {
    if (!SettingsReaders::areAutoUpdatesOn(world_.settings.ReadSettings_ConfigureOptionsEnableAutoUpdates()))
        return;
    if (isUpdateCheckDue()) CheckForUpdates(UpdateCheckSender::None);
}

void OrventConnectMainUi::PromptUserToInstallUpdate(const std::string& version,
                                                    const std::string& releaseNotes,
                                                    const std::filesystem::path& package) {
    if (!hooks_.promptUserToInstallUpdate) {
        sharedDebugLog().WriteToLogFile(
            "OrventConnectMainUi: nothing provides PromptUserToInstallUpdate yet");
        return;
    }
    hooks_.promptUserToInstallUpdate(
        UpdateOffer{version, std::string(BuildInfo::kVersion), releaseNotes, package});
}

void OrventConnectMainUi::OpenUpdateOptions() {
    if (!hooks_.openUpdateOptions) {
        sharedDebugLog().WriteToLogFile("OrventConnectMainUi: nothing provides OpenUpdateOptions yet");
        return;
    }
    hooks_.openUpdateOptions(world_.settings.ReadSettings_ConfigureOptionsEnableAutoUpdates(),
                             world_.settings.ReadSettings_ConfigureOptionsFrequency());
}
