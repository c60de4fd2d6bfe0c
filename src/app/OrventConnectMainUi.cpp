/*
 * Runs the application's start-up, sleep, wake, reopen and quit as sequences of named steps, each
 * passed to the trace hook and then run through GuardedSteps. It owns the connection set and the
 * light slot objects, and reaches windows and pages only through MainUiHooks, writing a debug-log
 * line for an empty hook instead of calling it. The controller in use is published through a
 * process-wide atomic pointer that the hot-plug callbacks read. Initialize starts the timers,
 * hot-plug callbacks and automatic connections; the destructor stops the timers and drops the
 * slots while the connections still exist.
 */
#include "app/OrventConnectMainUi.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "connections/core/ConnectionPage.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/Alerts.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/GuardedSteps.h"
#include "core/Localizer.h"
#include "core/SharedLocks.h"
#include "core/SystemLog.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"

namespace {

constexpr std::string_view kEdition = "Tessaro Build";

// Set by InstallOrventConnectMainUi and read through sharedOrventConnectMainUi; null while no
// controller is installed.
std::atomic<OrventConnectMainUi*> gMainUi{nullptr};

// Only the exact word "Yes" counts; a missing value, "yes" or "No" all give false.
bool IsYes(const std::optional<std::string>& word) { return word && *word == "Yes"; }

std::string YesNo(bool on) { return on ? "Yes" : "No"; }

}  // namespace

OrventConnectMainUi* sharedOrventConnectMainUi() { return gMainUi.load(); }
void InstallOrventConnectMainUi(OrventConnectMainUi* controller) { gMainUi = controller; }

OrventConnectMainUi::OrventConnectMainUi(World world, MainUiHooks hooks)
    : world_(std::move(world)), hooks_(std::move(hooks)) {
    const Localizer& localizer = world_.localizer;
    // The localize function holds the localizer by reference, so world_.localizer must outlive the
    // connection set.
    connections_ = std::make_unique<ConnectionSet>(
        world_.settings, *this, world_.manager,
        [&localizer](std::string_view key) { return localizer.localizedString(key); });
}

OrventConnectMainUi::~OrventConnectMainUi() {
    // The published pointer is cleared only when it is this object, so a different controller
    // installed since stays published.
    if (sharedOrventConnectMainUi() == this) InstallOrventConnectMainUi(nullptr);
    if (priorityTimer_) world_.loop.stopTimer(priorityTimer_);
    if (updateTimer_) world_.loop.stopTimer(updateTimer_);
    // The slot objects read the connections while they blink: they go first.
    for (auto& slot : slots_) slot.reset();
}

std::shared_ptr<ConnectionSet> OrventConnectMainUi::connectionsShared() {
    // Aliasing constructor with an empty owner: the result points at the set but owns nothing and
    // never deletes it, so it is valid only while this controller holds connections_.
    return std::shared_ptr<ConnectionSet>(std::shared_ptr<void>(), connections_.get());
}

OrventDevices* OrventConnectMainUi::aoOrventDevices(int slot) {
    // Returns null for a slot outside the array as well as for an empty slot.
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].get();
}

PresenceSource& OrventConnectMainUi::connection(ConnectionId id) { return connections_->connection(id); }

template <class F>
void OrventConnectMainUi::step(GuardedSteps& steps, std::string_view name, F&& fn) {
    // The name is traced before the step runs, so a step that fails still shows in the trace.
    trace(name);
    steps.run(name, std::forward<F>(fn));
}

void OrventConnectMainUi::trace(std::string_view name) const {
    if (hooks_.trace) hooks_.trace(name);
}

void OrventConnectMainUi::hook(const MainUiHooks::Action& action, std::string_view name) const {
    if (action) {
        action();
    } else {
        sharedDebugLog().WriteToLogFile("OrventConnectMainUi: nothing provides " + std::string(name) +
                                        " yet");
    }
}

// ---------------------------------------------------------------- start-up

void OrventConnectMainUi::Initialize() {
    GuardedSteps steps("OrventConnectMainUi: Initialize");
    ConfigurationSettings& settings = world_.settings;
    std::optional<std::string> firstRun;

    step(steps, "1 first-run defaults", [&] {
        // When no first-run word is stored, defaults are written and the word is read again, so
        // firstRun holds what the defaults wrote.
        firstRun = settings.ReadSettings_ApplicationRunningFirstTime();
        if (!firstRun) {
            settings.Settings_WriteDefaultValues(world_.localizer);
            firstRun = settings.ReadSettings_ApplicationRunningFirstTime();
        }
    });
    step(steps, "2 resources", [&]() -> std::optional<std::string> {
        std::error_code ec;
        // The error_code overload does not throw; a missing or unreadable folder clears the Jabber
        // path, which makes step 19 report no page path.
        if (!world_.resourceFolder || !std::filesystem::is_directory(*world_.resourceFolder, ec)) {
            world_.systemLog.write("Unable to load resources folder...");
            jabberSdkFilePath_.clear();
            return std::string("no resource folder");
        }
        // Plain string concatenation, not a path join: any separator comes from kJabberPage.
        jabberSdkFilePath_ = world_.resourceFolder->string() + std::string(kJabberPage);
        return std::nullopt;
    });
    step(steps, "3 start values", [&] {
        nNumberOfDevices_ = 0;
        bMusicDevicePresent_ = false;
        bDevicesMuted_ = false;
        bApplicationRunningFirstTime_ = false;
        bPowerModeSleep_ = false;
        previousHighPriorityConnection_.clear();
        currentHighPriorityConnection_.clear();
    });
    step(steps, "4 InitDeviceListArray", [&] { InitDeviceListArray(); });
    step(steps, "5-6 pages", [&] { hook(hooks_.preparePages, "the page preparation"); });
    // The shared locks are objects of static storage: they exist before any code can take them.
    step(steps, "7 shared locks", [] {});
    step(steps, "8 manual connection", [&] {
        hook(hooks_.initializeDevicesWindow, "the Devices window logic");
        ManualApp& manual = connections_->manual();
        manual.InitializeVariables();
        manual.GetManualConfigurationSettings();
        // Unlike hook, a missing page hook is passed over without a log line.
        if (hooks_.updatePage) hooks_.updatePage(ConnectionId::Manual);
    });
    step(steps, "9 initKelsaDevices", [&] {
        initKelsaDevices();
        hook(hooks_.refreshTabs, "RefreshTabs");
    });
    step(steps, "10 connections", [&] {
        for (ConnectionId id : kMainUiConnectionOrder) {
            // The manual connection was set up in step 8, so this loop covers the others, each as
            // its own guarded step named by its code.
            if (id == ConnectionId::Manual) continue;
            GuardedSteps one("OrventConnectMainUi: Initialize connection");
            one.run(connectionInfo(id).code, [&] {
                PresenceSource& c = connection(id);
                c.InitializeVariables();
                c.GetConfigurationSettings();
                if (hooks_.updatePage) hooks_.updatePage(id);
            });
        }
        // Set once the loop is done, whatever each connection's step gave.
        bTableConnectionsInitialized_ = true;
    });
    step(steps, "11 ManageConnections", [&] {
        world_.manager.Initialize();
        hook(hooks_.initializeConnectionsWindow, "the Connections window");
        if (world_.manager.IsiVESConnectionEnabled()) hook(hooks_.enableIVESAccess, "enableIVESAccess");
    });
    step(steps, "12 nameplate window",
         [&] { hook(hooks_.initializeNameplateWindow, "the nameplate window logic"); });
    step(steps, "13 muted state", [&] {
        // The flag is set to the opposite of the stored word, then the Mute menu's click handler
        // runs from that state.
        bDevicesMuted_ = !IsYes(settings.ReadSettings_DevicesMuted());
        menuitemMuteDevices_Clicked();
    });
    step(steps, "14 RestoreConnections", [&] { RestoreConnections(); });
    step(steps, "15 first-run flag", [&] {
        // Without a stored word the flag keeps the false set in step 3.
        if (firstRun) bApplicationRunningFirstTime_ = IsYes(firstRun);
    });
    step(steps, "16 edition", [&] {
        world_.systemLog.write(kEdition);
        hook(hooks_.customizeEdition, "CustomizeTessaroBuild");
    });
    step(steps, "17 first run with a light", [&] {
        // Only on a first run with at least one light: rows 0 to 3 of the Connections list are
        // unchecked and row 4 checked, then applied as the Connections window's OK would.
        if (!bApplicationRunningFirstTime_ || nNumberOfDevices_ <= 0) return;
        for (int row = 0; row < 4; ++row) world_.manager.SetRowChecked(row, false);
        world_.manager.SetRowChecked(4, true);
        hook(hooks_.applyConfiguredConnectionSettings, "ApplyConfiguredConnectionSettings");
        // Cleared and saved at once, so a later start does not repeat this step.
        bApplicationRunningFirstTime_ = false;
        SaveAppConfigurationSettings();
    });
    step(steps, "18 priority timer", [&] {
        // A timer left from an earlier Initialize is stopped first, so one priority timer runs.
        if (priorityTimer_) world_.loop.stopTimer(priorityTimer_);
        // The callback captures this; the destructor and StopTimers stop the timer before the
        // controller goes.
        priorityTimer_ = world_.loop.startTimer(kPriorityTickInterval, true, [this] {
            hook(hooks_.priorityTick, "timerMonitorHighPriorityApp_Tick");
        });
    });
    step(steps, "19 Cisco Jabber page", [&]() -> std::optional<std::string> {
        // Returning a reason string reports the step as not done with that reason.
        if (jabberSdkFilePath_.empty()) return std::string("no page path");
        // The page decides itself whether it loads now (only while Cisco Jabber is enabled).
        if (hooks_.loadJabberPage) {
            hooks_.loadJabberPage(jabberSdkFilePath_);
        } else {
            // An empty action only writes the debug-log line naming the missing hook.
            hook({}, "the Cisco Jabber page");
        }
        return std::nullopt;
    });
    step(steps, "20 automatic connections", [&] {
        hook(hooks_.connectSfbIfRequired, "the Skype for Business connection");
        hook(hooks_.connectTeamsIfRequired, "the Teams connection");
    });
    step(steps, "21 headset hub", [&] {
        // The headset hub runs only while it is enabled: its connection is enabled, the hook
        // connects and listens, then its page's Active box is checked.
        if (!world_.manager.IsDexaConnectionEnabled()) return;
        DexaApp& dexa = connections_->dexa();
        dexa.EnableApplicationConnection();
        ConnectToDexaServerAndListen();
        dexa.setPageActiveChecked(true);
    });
    step(steps, "22 Zoom", [&] {
        if (!world_.manager.IsZoomConnectionEnabled()) return;
        ZoomApp& zoom = connections_->zoom();
        zoom.EnableApplicationConnection();
        zoom.setPageActiveChecked(true);
    });
    step(steps, "23 hot-plug", [&] {
        // Capture-less callbacks reach the controller through the published pointer, so after the
        // destructor clears it they do nothing.
        RegisterForOnUsbHidDeviceHotPlugCallBack([] {
            if (OrventConnectMainUi* ui = sharedOrventConnectMainUi()) ui->devicePlugged();
        });
        RegisterForOnUsbHidDeviceHotUnPlugCallBack([] {
            if (OrventConnectMainUi* ui = sharedOrventConnectMainUi()) ui->deviceUnplugged();
        });
    });
    step(steps, "24 nameplate text, edition, update check", [&] {
        hook(hooks_.updateNamePlateText, "UpdateNamePlateText");
        world_.systemLog.write(kEdition);
        hook(hooks_.customizeEdition, "CustomizeTessaroBuild");
        CheckForUpdates(UpdateCheckSender::None);
    });
    step(steps, "25 update timer", [&] {
        if (updateTimer_) world_.loop.stopTimer(updateTimer_);
        updateTimer_ = world_.loop.startTimer(kUpdateCheckInterval, true, [this] { AutoUpdateProcessing(); });
    });
}

// ---------------------------------------------------------------- sleep, wake, reopen

void OrventConnectMainUi::OnSystemSleep() {
    GuardedSteps steps("OrventConnectMainUi: OnSystemSleep");
    // Set before the connections' handlers run, so they can see that the system is going to sleep.
    bPowerModeSleep_ = true;
    for (ConnectionId id : kMainUiConnectionOrder)
        step(steps, "OnSystemSleep " + std::string(connectionInfo(id).code),
             [&] { connection(id).OnSystemSleep(); });
    // The system's sleep waits for this handler: the resets must have reached the lights.
    step(steps, "lights dark before sleep", [&] { (void)WaitForLightWork(kLightWorkBound); });
}

void OrventConnectMainUi::RestoreOnResume() {
    bPowerModeSleep_ = false;
    // The lights are found again before the connections restore, so the restore works on the
    // current light set.
    initKelsaDevices();
    RestoreConnectionsOnResume();
}

void OrventConnectMainUi::RestoreConnectionsOnResume() {
    GuardedSteps steps("OrventConnectMainUi: RestoreOnResume");
    for (ConnectionId id : kMainUiConnectionOrder)
        step(steps, "RestoreOnResume " + std::string(connectionInfo(id).code),
             [&] { connection(id).RestoreOnResume(); });
}

void OrventConnectMainUi::HandleReopen() {
    // With no light present an alert is shown and no window is brought forward.
    if (nNumberOfDevices_ <= 0) {
        (void)sharedAlerts().display("Signalcast",
                                     world_.localizer.localizedString("mainUI-nodevicesTessaro"));
        return;
    }
    if (CheckIfAtleastOneConnectionIsSelected()) {
        hook(hooks_.bringMainWindowToFront, "the main window");
    } else {
        hook(hooks_.bringConnectionsWindowToFront, "the Connections window");
    }
}

// ---------------------------------------------------------------- saves and quit

void OrventConnectMainUi::SaveAppConfigurationSettings() {
    // The shared lock keeps this write from running alongside another save under the same lock.
    std::lock_guard lock(mutexSaveSettings);
    world_.settings.StoreSettings_ApplicationRunningFirstTime(YesNo(bApplicationRunningFirstTime_));
}

void OrventConnectMainUi::SaveConfigSettings() {
    GuardedSteps steps("OrventConnectMainUi: SaveConfigSettings");
    // Each connection saves as its own step; a false result is ignored.
    for (ConnectionId id : kMainUiConnectionOrder)
        step(steps, "SaveConfigSettings " + std::string(connectionInfo(id).code),
             [&] { (void)connection(id).SaveConfigSettings(); });
}

bool OrventConnectMainUi::windowShouldClose() {
    GuardedSteps steps("OrventConnectMainUi: windowShouldClose");
    step(steps, "close Connections window",
         [&] { hook(hooks_.closeConnectionsWindow, "the Connections window"); });
    step(steps, "close Devices window", [&] { hook(hooks_.closeDevicesWindow, "the Devices window"); });
    step(steps, "close nameplate window", [&] { hook(hooks_.closeNameplateWindow, "the nameplate window"); });
    // The connections save after the three windows are closed; the result is always true, so the
    // window closes.
    SaveConfigSettings();
    return true;
}

void OrventConnectMainUi::CleanUpConnectionThreads() {
    // Only these four connections have their threads cleaned up.
    for (ConnectionId id : {ConnectionId::Sfb, ConnectionId::Teams, ConnectionId::Cjab, ConnectionId::Manual})
        connection(id).CleanUpThreads();
}

void OrventConnectMainUi::DisconnectFromServers() {
    hook(hooks_.disconnectFromServers, "the servers' disconnect");
}

void OrventConnectMainUi::ExitDexaServer() { hook(hooks_.exitDexaServer, "ExitDexaServer"); }

void OrventConnectMainUi::BeginShutdown() {
    // The flag is set before the hook runs.
    bShuttingDown_ = true;
    hook(hooks_.endDeviceWindowWork, "the Devices and nameplate windows' threads");
}

void OrventConnectMainUi::CleanupAllThreads() {
    // Each existing slot is told to stop blinking before the wait below.
    for (auto& slot : slots_)
        if (slot) slot->SetbStopBlinking(true);
    // The lights' workers end a blink cycle in progress, then run the resets queued before.
    (void)WaitForLightWork(kLightWorkBound);
}

bool OrventConnectMainUi::WaitForLightWork(std::chrono::milliseconds bound) {
    // The deadline is computed once, so the bound covers all slots together, not each slot in
    // turn.
    const Clock::Duration deadline = world_.lightClock.now() + bound;
    bool done = true;
    for (auto& slot : slots_)
        if (slot) done = slot->WaitForLightWorkUntil(deadline) && done;
    return done;
}

void OrventConnectMainUi::StopTimers() {
    if (priorityTimer_) {
        world_.loop.stopTimer(priorityTimer_);
        // Zeroed so the destructor does not stop the timer a second time.
        priorityTimer_ = 0;
    }
    hook(hooks_.stopServiceTimers, "the service timers");
}

void OrventConnectMainUi::ReleaseDevices() { ::ReleaseDevices(); }

// ---------------------------------------------------------------- connections

void OrventConnectMainUi::RestoreConnections() {
    GuardedSteps steps("OrventConnectMainUi: RestoreConnections");
    for (ConnectionId id : kMainUiConnectionOrder) {
        step(steps, "RestoreConnections " + std::string(connectionInfo(id).code), [&] {
            // A connection is turned on only when it is both selected and enabled; its page's
            // Active box follows the same value.
            const bool on = world_.manager.IsSelected(id) && world_.manager.IsEnabled(id);
            PresenceSource& c = connection(id);
            c.setPageActiveChecked(on);
            if (on) {
                c.EnableApplicationConnection();
            } else {
                c.DisableApplicationConnection();
            }
        });
    }
}

void OrventConnectMainUi::UpdateConnectButtonOnManual() {
    hook(hooks_.updateConnectButtons, "UpdateConnectButton");
}

void OrventConnectMainUi::ApplyAllDevicesTo(ConnectionId id) {
    if (hooks_.applyAllDevicesTo) {
        hooks_.applyAllDevicesTo(id);
    } else {
        hook({}, "ApplyAllDevicesTo");
    }
}

void OrventConnectMainUi::ConnectToDexaServerAndListen() {
    hook(hooks_.connectDexaServerAndListen, "ConnectToDexaServerAndListen");
}

bool OrventConnectMainUi::CheckIfAtleastOneConnectionIsSelected() const {
    // True when any connection is selected, whether or not it is enabled.
    return std::any_of(kMainUiConnectionOrder.begin(), kMainUiConnectionOrder.end(),
                       [this](ConnectionId id) { return world_.manager.IsSelected(id); });
}
