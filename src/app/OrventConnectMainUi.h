#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/MainUiHooks.h"
#include "connections/core/ConnectionHost.h"
#include "connections/core/ConnectionTable.h"
#include "core/Clock.h"
#include "core/MainLoop.h"
#include "devices/LightWorker.h"
#include "devices/MainWindowServices.h"

class ConfigurationSettings;
class ConnectionSet;
class Localizer;
class ManageConnections;
class OrventDevices;
class PresenceSource;
class SystemLog;
class UpdateFeed;

// Who started an update check: only a check chosen from the menu says that the version is current.
enum class UpdateCheckSender { None, MenuItem };

// The main window controller: brings the application up in a fixed order, keeps the five light
// slots in step with the attached lights, follows sleep, wake and hot-plug, keeps the Mute devices
// state, and takes everything down at quit. It owns the seven connections (with itself as their
// host) and the slot objects; the windows and later services are reached through MainUiHooks.
//
// Threads: everything runs on the main thread except the MainWindowServices / ConnectionHost
// reads, which any thread may make (the flags and the count are atomic; the slot objects exist
// from start-up to destruction and are never replaced).
class OrventConnectMainUi final : public MainWindowServices, public ConnectionHost {
public:
    static constexpr std::chrono::milliseconds kPriorityTickInterval{5000};
    static constexpr std::chrono::milliseconds kUpdateCheckInterval{10800 * 1000};
    static constexpr std::string_view kJabberPage = "/JabberSdk/CiscoJabber_WebAPI.html";

    struct World {
        ConfigurationSettings& settings;
        const Localizer& localizer;
        ManageConnections& manager;
        MainLoop& loop;
        Clock& lightClock;  // pauses of the slot objects' blinking
        SystemLog& systemLog;
        // Where the application's resources live; nothing when they cannot be found.
        std::optional<std::filesystem::path> resourceFolder;
        // The update feed; without one no update check runs.
        UpdateFeed* updateFeed = nullptr;
        // The date of the day (UTC); empty means the system clock.
        std::function<std::chrono::system_clock::time_point()> wallClock;
        // How the slot objects hand work to their light's worker; worlds on a manual main loop
        // wait for each piece of work, so what a call sends has been sent when it returns.
        LightWorker::Handoff lightHandoff = LightWorker::Handoff::Return;
    };

    // Everything in world outlives the controller.
    OrventConnectMainUi(World world, MainUiHooks hooks);
    // Stops the timers; the slot objects stop their blinking before the connections go.
    ~OrventConnectMainUi() override;
    OrventConnectMainUi(const OrventConnectMainUi&) = delete;
    OrventConnectMainUi& operator=(const OrventConnectMainUi&) = delete;

    ConnectionSet& connections() { return *connections_; }
    ConfigurationSettings& settings() { return world_.settings; }
    // The set as a process-wide shared pointer that does not own it (for ProcessWide installs).
    std::shared_ptr<ConnectionSet> connectionsShared();

    // ---- Start-up, sleep, wake, quit
    // The start-up sequence; each step in its own guard.
    void Initialize();
    // Sleep flag on, then the seven connections go offline; returns once the lights have been
    // reset (within kLightWorkBound), so the system sleeps with them dark.
    void OnSystemSleep();
    // Sleep flag off, the lights discovered again, then the seven connections restore.
    void RestoreOnResume();
    void SetPowerModeSleep(bool sleeping) { bPowerModeSleep_ = sleeping; }
    // The connections' part of the wake alone (the delegate runs the discovery before it).
    void RestoreConnectionsOnResume();
    // A second launch handed over: no light alerts; else the main or Connections window to front.
    void HandleReopen();
    void SaveAppConfigurationSettings();
    void SaveConfigSettings();
    // The user closes the main window: the other windows close, every connection saves. Always
    // true: the main window closes (the application keeps running).
    bool windowShouldClose();
    // Stops the blinking of the Sfb, Teams, Cjab and manual lights (what follows reaches the
    // lights after the cycle in progress).
    void CleanUpConnectionThreads();
    // The services' part of the quit: Sfb, Teams and Cjab disconnect; the headset hub stops.
    void DisconnectFromServers();
    void ExitDexaServer();
    // From now on light updates return at once; then the Devices and nameplate windows' threads
    // are ended.
    void BeginShutdown();
    // Stops the blinking of all five slot objects and waits, within kLightWorkBound, until the
    // work handed to their lights (the final resets above all) is done.
    void CleanupAllThreads();
    // Waits until the work handed to every slot's light is done, all five against one deadline on
    // the lights' clock (the one their pauses run on); false when it ran out first.
    bool WaitForLightWork(std::chrono::milliseconds bound);
    // How long the quit and the sleep wait for the lights: a blink cycle in progress, an Identify
    // flash or a tone, then the resets.
    static constexpr std::chrono::milliseconds kLightWorkBound{5000};
    // Stops the priority timer and the service timers; the update timer is left.
    void StopTimers();
    void ReleaseDevices();

    // ---- Light slots
    void InitDeviceListArray();
    void initKelsaDevices();
    void UpdateKelsaDevicesList();
    // The ConnectionCode list stored for a slot; "NOAPP" outside 0-4.
    std::optional<std::string> GetConnectedApplicationNameFromSettings(int slot) const;
    void SaveDeviceAppConfiguration() override;
    bool CheckIfAtleastOneConnectionIsSelected() const;
    void SetnLastSelectedDeviceIndex(std::int32_t index) override { nLastSelectedDeviceIndex_ = index; }
    std::int32_t nLastSelectedDeviceIndex() const { return nLastSelectedDeviceIndex_; }
    void devicePlugged();
    void deviceUnplugged();
    void ResetAll();
    void menuitemResetDevices_Clicked() { ResetAll(); }
    void menuitemMuteDevices_Clicked();
    void ResetKelsaDevices();
    void ResetNameDisplayText();
    bool bMusicDevicePresent() const { return bMusicDevicePresent_; }
    bool bApplicationRunningFirstTime() const { return bApplicationRunningFirstTime_; }
    bool muteMenuEnabled() const { return muteMenuEnabled_; }
    bool muteMenuChecked() const { return muteMenuChecked_; }
    const std::string& jabberSdkFilePath() const { return jabberSdkFilePath_; }

    // ---- Connections, in the main window's order (Sfb, Teams, Cjab, IVES, Dexa, Zoom, Manual)
    void RestoreConnections() override;
    void UpdateConnectButtonOnManual() override;
    // Gives every present light to the connection, through its page.
    void ApplyAllDevicesTo(ConnectionId id);
    void ConnectToDexaServerAndListen() override;

    // ---- Software update (the feed's completions come back to the main thread)
    // One check: the version document, then the package; returns at once.
    void CheckForUpdates(UpdateCheckSender sender);
    // The automatic test of the update timer: a check when one is due.
    void AutoUpdateProcessing();
    // Whether the automatic test would start a check now.
    bool isUpdateCheckDue() const;
    void PromptUserToInstallUpdate(const std::string& version, const std::string& releaseNotes,
                                   const std::filesystem::path& package);
    void OpenUpdateOptions();

    // ---- MainWindowServices and ConnectionHost
    std::int32_t nNumberOfDevices() const override { return nNumberOfDevices_; }
    bool bPowerModeSleep() const override { return bPowerModeSleep_; }
    bool bDevicesMuted() const override { return bDevicesMuted_; }
    bool bShuttingDown() const override { return bShuttingDown_; }
    OrventDevices* aoOrventDevices(int slot) override;

    bool priorityTimerRunning() const { return priorityTimer_ != 0; }
    bool updateTimerRunning() const { return updateTimer_ != 0; }

private:
    // Runs fn in its own guard, naming it to the trace first.
    template <class F>
    void step(class GuardedSteps& steps, std::string_view name, F&& fn);
    void trace(std::string_view name) const;
    // Runs a hook, or says in the debug log that nothing provides it yet.
    void hook(const MainUiHooks::Action& action, std::string_view name) const;
    PresenceSource& connection(ConnectionId id);
    void assignLight(ConnectionId id, int slot);

    World world_;
    const MainUiHooks hooks_;
    std::unique_ptr<ConnectionSet> connections_;
    std::array<std::unique_ptr<OrventDevices>, 5> slots_;

    std::atomic<std::int32_t> nNumberOfDevices_{0};
    std::atomic<bool> bMusicDevicePresent_{false};
    std::atomic<bool> bDevicesMuted_{false};
    std::atomic<bool> bApplicationRunningFirstTime_{false};
    std::atomic<bool> bPowerModeSleep_{false};
    std::atomic<bool> bShuttingDown_{false};
    std::atomic<std::int32_t> nLastSelectedDeviceIndex_{0};
    // The slots' lists are stored only once they were loaded from the store, so a start-up that
    // finds no light cannot overwrite the stored assignments with the slots' start value.
    std::atomic<bool> bDeviceListsLoaded_{false};
    // The six table connections have read their settings (start-up step 10). Until then a new
    // light goes to the manual connection only: a Connect before the read would be overwritten by it.
    bool bTableConnectionsInitialized_ = false;
    bool muteMenuEnabled_ = false;
    bool muteMenuChecked_ = false;
    std::string previousHighPriorityConnection_;
    std::string currentHighPriorityConnection_;
    std::string jabberSdkFilePath_;
    MainLoop::TimerId priorityTimer_ = 0;
    MainLoop::TimerId updateTimer_ = 0;
    // Work queued to the main thread by the update feed's threads runs only while this lives.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// The order in which the main window visits the connections.
inline constexpr std::array<ConnectionId, kConnectionCount> kMainUiConnectionOrder = {
    ConnectionId::Sfb,  ConnectionId::Teams, ConnectionId::Cjab,  ConnectionId::IVES,
    ConnectionId::Dexa, ConnectionId::Zoom,  ConnectionId::Manual};

// The process-wide controller: the one the composition root installed, or null before it did
// and after it took it out again.
OrventConnectMainUi* sharedOrventConnectMainUi();
void InstallOrventConnectMainUi(OrventConnectMainUi* controller);
