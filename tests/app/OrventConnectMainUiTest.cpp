// The main window controller composed over simulated lights, a settings file in a private folder,
// a manual main loop and recording hooks, driven through the application delegate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppWorld.h"
#include "app/KelsaAppDelegate.h"
#include "app/OrventConnectMainUi.h"
#include "app/SignalcastApplication.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/FakePowerMonitor.h"
#include "support/Patience.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// Fixture over AppWorld that installs the controller with hooks that append their own names to
// events, wraps each quit step the delegate runs so its name is appended first, and adds relaunch
// and stored-settings helpers. Tests check which hooks ran, and in what order, by reading events,
// and clear it between phases.
class MainUiTest : public AppWorld {
protected:
    // Instant is the default light clock. The flashing-quit fixture passes Stepped instead, so
    // that a light's pauses last until the test moves that clock.
    explicit MainUiTest(VirtualClock::Mode lightClockMode = VirtualClock::Mode::Instant)
        : AppWorld(Localizer(), lightClockMode) {}

    // The hooks record their names in events, as does the controller's step trace.
    MainUiHooks recordingHooks() {
        MainUiHooks h;
        // rec(name) makes a hook that appends name. The hook keeps only the pointer, which is why
        // it is called with string literals alone, since they live for the whole program.
        auto rec = [this](const char* name) { return [this, name] { events.emplace_back(name); }; };
        h.closeMainWindow = rec("closeMainWindow");
        h.bringMainWindowToFront = rec("bringMainWindowToFront");
        h.closeConnectionsWindow = rec("closeConnectionsWindow");
        h.bringConnectionsWindowToFront = rec("bringConnectionsWindowToFront");
        h.applyConfiguredConnectionSettings = rec("applyConfiguredConnectionSettings");
        h.disconnectFromServers = rec("disconnectFromServers");
        h.exitDexaServer = rec("exitDexaServer");
        h.stopServiceTimers = rec("stopServiceTimers");
        // The step trace hands over arbitrary names, such as "OnSystemSleep SFB", and each is
        // copied into events as a string.
        h.trace = [this](std::string_view name) { events.emplace_back(name); };
        return h;
    }

    // Launches the application: the delegate's launch, then whatever the main loop has queued
    // (the plug notice of every light present at launch).
    void launch() { launch(folder.path()); }
    // The resources folder is optional: passing std::nullopt launches without one, as the
    // missing-resources test does.
    void launch(std::optional<std::filesystem::path> resources) {
        installController(recordingHooks(), std::move(resources));
        // The delegate's hooks are built from the controller just installed, so the quit steps
        // below wrap the controller's own steps.
        KelsaAppHooks hooks = ControllerHooks(*ui);
        // Every quit step is recorded as it starts.
        for (auto& [name, fn] : std::vector<std::pair<std::string, std::function<void()>*>>{
                 {"SaveConfigSettings", &hooks.SaveConfigSettings},
                 {"CleanUpConnectionThreads", &hooks.CleanUpConnectionThreads},
                 {"BeginShutdown", &hooks.BeginShutdown},
                 {"ResetKelsaDevices", &hooks.ResetKelsaDevices},
                 {"CleanupAllThreads", &hooks.CleanupAllThreads},
                 {"StopTimers", &hooks.StopTimers},
                 {"ReleaseDevices", &hooks.ReleaseDevices}}) {
            *fn = [this, name = name, inner = *fn] {
                // inner is a copy of the hook as it was before this assignment, taken when the
                // lambda is made. Calling *fn here instead would call this wrapper itself without
                // end. Because the name is appended before inner runs, anything a step traces
                // follows its name, e.g. "SaveConfigSettings" before "SaveConfigSettings SFB".
                events.push_back(name);
                inner();
            };
        }
        // Everything the launch does, including the queued plug notices, is recorded into events
        // from here on.
        launchDelegate(std::move(hooks));
    }

    // A later launch over the same settings file.
    void relaunch() {
        // The running launch is stopped and the connection manager dropped before the settings go,
        // so nothing writes to the store while it is closed.
        stop();
        manager.reset();
        // The settings are written out before the store is dropped, and openStore reads the same
        // file again, so the second launch sees the first one's values. A failed write ends the
        // test here.
        ASSERT_TRUE(settings->flush());
        settings.reset();
        // The simulated lights stay plugged; only the library's hold on them is dropped before the
        // next launch opens them.
        library->releaseDevices();
        openStore();
        // Cleared so that the checks after a relaunch see only what the second launch did.
        events.clear();
        launch();
    }

    // The settings of a user who has run the application before.
    void storeRanBefore(std::initializer_list<std::pair<PlainKey, std::string>> values) {
        // The returning-user settings are written first, and each pair then overrides or adds one
        // key. An empty list leaves the plain returning-user settings.
        storeReturningUser();
        for (const auto& [key, value] : values) settings->store(key, value);
    }

    bool happened(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    std::vector<std::string> eventsStartingWith(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0 || e == "initKelsaDevices") out.push_back(e);
        return out;
    }

    // Names of hooks, wrapped quit steps and trace entries, appended in the order they ran.
    std::vector<std::string> events;
};

// A first launch with a type-4 light present stores the default frequency "1", checks only row 4
// of the connections table, applies the configured connections, and marks the first run as done.
TEST_F(MainUiTest, FirstLaunchWithALightAppliesTheDefaultChoice) {
    sim->plugType(4);
    launch();

    EXPECT_EQ(settings->ReadSettings_ConfigureOptionsFrequency(), "1");  // defaults written
    // The streamed row number labels whichever row fails.
    for (int row = 0; row < 4; ++row) EXPECT_FALSE(manager->IsRowChecked(row)) << row;
    EXPECT_TRUE(manager->IsRowChecked(4));
    EXPECT_TRUE(happened("applyConfiguredConnectionSettings"));
    EXPECT_EQ(settings->ReadSettings_ApplicationRunningFirstTime(), "No");
    // Also not by the plug notice of the light present at launch.
    EXPECT_FALSE(happened("bringConnectionsWindowToFront"));
    // The one light found at launch fills slot 0 with the name the simulated type 4 gives.
    EXPECT_EQ(ui->nNumberOfDevices(), 1);
    EXPECT_EQ(ui->aoOrventDevices(0)->deviceName(), "Rozudevure Viza");
}

TEST_F(MainUiTest, FirstLaunchWithoutALightWaitsForThePlug) {
    launch();
    EXPECT_EQ(settings->ReadSettings_ApplicationRunningFirstTime(), "Yes");
    // With no light, the first launch closes the main window, leaves the mute menu off and applies
    // nothing. The first-run flag stays "Yes" until a light is seen.
    EXPECT_TRUE(happened("closeMainWindow"));
    EXPECT_FALSE(ui->muteMenuEnabled());
    EXPECT_FALSE(happened("applyConfiguredConnectionSettings"));

    // Cleared so that the window check below can only be met by the plug.
    events.clear();
    sim->plugType(4);
    // The plug notice waits on the manual loop; nothing reaches the controller until the pending
    // work runs.
    loop->runPending();
    // A plug after a light-less first launch opens the connections window instead of applying
    // settings, and it ends the first run.
    EXPECT_TRUE(happened("bringConnectionsWindowToFront"));
    EXPECT_FALSE(happened("applyConfiguredConnectionSettings"));
    EXPECT_EQ(settings->ReadSettings_ApplicationRunningFirstTime(), "No");
    EXPECT_EQ(ui->nNumberOfDevices(), 1);
}

TEST_F(MainUiTest, SecondLaunchKeepsTheSettings) {
    sim->plugType(4);
    launch();
    // Both changes are made after the first launch, so only a second launch that reads the stored
    // file back can see "7".
    settings->StoreSettings_ConfigureOptionsFrequency("7");
    manager->SetRowChecked(0, true);

    relaunch();
    EXPECT_EQ(settings->ReadSettings_ConfigureOptionsFrequency(), "7");
    // A returning launch neither re-applies the connection settings nor brings up the connections
    // window.
    EXPECT_FALSE(happened("applyConfiguredConnectionSettings"));
    EXPECT_FALSE(happened("bringConnectionsWindowToFront"));
    EXPECT_EQ(settings->ReadSettings_ApplicationRunningFirstTime(), "No");
}

TEST_F(MainUiTest, LaunchWithoutALightKeepsTheStoredAssignments) {
    storeRanBefore({{PlainKey::ApplicationDevice0, "MANUAL"},
                    {PlainKey::ApplicationDevice2, "TEAMS,SFB"},
                    {PlainKey::DevicesMuted, "Yes"}});
    // With no light to assign, the launch must leave the stored slot assignments and the muted
    // flag exactly as they were.
    launch();
    EXPECT_EQ(settings->ReadSettings_ApplicationDevice0(), "MANUAL");
    EXPECT_EQ(settings->ReadSettings_ApplicationDevice2(), "TEAMS,SFB");
    EXPECT_EQ(settings->ReadSettings_DevicesMuted(), "Yes");
}

TEST_F(MainUiTest, MutedStateComesBack) {
    for (const char* stored : {"Yes", "No"}) {
        SCOPED_TRACE(stored);
        // Each pass stops the previous launch, if any, and starts from fresh settings, so the
        // second pass reads its own stored value rather than the first pass's state.
        stop();
        events.clear();
        storeRanBefore({{PlainKey::DevicesMuted, stored}});
        library->releaseDevices();
        // The first pass plugs the light and the second reuses it, so each launch finds one light.
        if (sim->pluggedLights().empty()) sim->plugType(4);
        launch();
        const bool muted = std::string(stored) == "Yes";
        EXPECT_EQ(ui->bDevicesMuted(), muted);
        EXPECT_EQ(ui->muteMenuChecked(), muted);
        // The type-4 light has a ringtone player, so the menu is enabled whether or not the lights
        // are muted.
        EXPECT_TRUE(ui->muteMenuEnabled());
        EXPECT_EQ(settings->ReadSettings_DevicesMuted(), stored);
    }
}

TEST_F(MainUiTest, MuteMenuIsOfferedForLightsWithARingtonePlayer) {
    const struct {
        DeviceTypeCode type;
        bool offered;
    } cases[] = {{13, true}, {22, true}, {4, true}, {3, false}, {15, false}, {23, false}};
    storeRanBefore({});
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        stop();
        // Every light from the previous case is unplugged, so each launch sees only the case's one
        // type.
        for (const auto& id : sim->pluggedLights()) sim->unplug(id);
        library->releaseDevices();
        sim->plugType(c.type);
        launch();
        EXPECT_EQ(ui->muteMenuEnabled(), c.offered);
        EXPECT_EQ(ui->bMusicDevicePresent(), c.offered);
    }
}

TEST_F(MainUiTest, UnassignedLightGoesToTheSelectedConnectionsInTableOrder) {
    const struct {
        const char* name;
        const char* stored;
        bool presentAtLaunch;
        const char* expected;
    } cases[] = {{"plugged later", "NOAPP", false, "TEAMS,ZOOM"},
                 {"present at launch", "NOAPP", true, "TEAMS,ZOOM"},
                 {"already Skype for Business", "SFB", false, "SFB"}};
    // A light stored as NOAPP ends up with the selected Teams and Zoom connections, whether it was
    // found at launch or plugged later. A light already set to SFB keeps SFB. Both the live light
    // and the stored slot are checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        for (const auto& id : sim->pluggedLights()) sim->unplug(id);
        library->releaseDevices();
        // Zoom is ahead of Teams in the Connections list: the table order decides.
        storeRanBefore({{PlainKey::ZoomSelected, "Yes"},
                        {PlainKey::TeamsSelected, "Yes"},
                        {PlainKey::ZoomIndex, "0"},
                        {PlainKey::TeamsIndex, "5"},
                        {PlainKey::ApplicationDevice0, c.stored}});
        if (c.presentAtLaunch) sim->plugType(4);
        launch();
        if (!c.presentAtLaunch) {
            sim->plugType(4);
            // A plug after the launch is only handled once the queued notice runs.
            loop->runPending();
        }
        EXPECT_EQ(ui->aoOrventDevices(0)->connectedApplication(), c.expected);
        EXPECT_EQ(settings->ReadSettings_ApplicationDevice0(), c.expected);
    }
}

// A light the user may not open is not offered: the launch and a plug see only the lights that
// work, and nothing is tried on the one that cannot answer.
TEST_F(MainUiTest, ALightThatCannotBeOpenedIsNotOffered) {
    storeRanBefore({{PlainKey::ManualSelected, "Yes"}, {PlainKey::ManualEnabled, "Yes"}});
    // plugType answers the light's identity, which the later checks use to address that one light.
    const std::string refused = sim->plugType(4);
    // The refused light stays plugged in the simulation, but every attempt to open it fails.
    sim->failDeviceOpen(refused);
    launch();
    EXPECT_EQ(ui->nNumberOfDevices(), 0);

    const std::string usable = sim->plugType(5);
    loop->runPending();
    EXPECT_EQ(ui->nNumberOfDevices(), 1);
    // The refused light takes no slot, so the type-5 light plugged afterwards is slot 0.
    EXPECT_EQ(GetDeviceIdentity(0), usable);
    // No report of any kind was sent to the refused light, at launch or at the later plug.
    EXPECT_TRUE(sim->reportsTo(refused).empty()) << "nothing is tried on it";
}

TEST_F(MainUiTest, ManualLookReachesItsLight) {
    storeRanBefore({{PlainKey::ManualSelected, "Yes"},
                    {PlainKey::ManualEnabled, "Yes"},
                    {PlainKey::ApplicationDevice0, "MANUAL"}});
    const std::string light = sim->plugType(4);
    launch();
    EXPECT_TRUE(ui->connections().manual().bAppConnectionEnabled());
    // With the manual connection assigned to slot 0, the launch alone lights the type-4 light pure
    // green: red and blue are zero, and green is at any non-zero level.
    const hid::sim::LightShow shown = sim->show(light);
    EXPECT_TRUE(shown.on);
    EXPECT_EQ(shown.red, 0);
    EXPECT_GT(shown.green, 0);
    EXPECT_EQ(shown.blue, 0);
}

TEST_F(MainUiTest, SleepAndWakeTellTheConnectionsInOrderAfterRediscovery) {
    storeRanBefore({});
    sim->plugType(4);
    launch();
    events.clear();

    // Sleep reaches the controller without running the loop: the flag and the trace are checked
    // straight after firing.
    power.fireSleep();
    EXPECT_TRUE(ui->bPowerModeSleep());
    // The seven connections hear of sleep in this fixed order, and no rediscovery happens on
    // sleep, since initKelsaDevices would appear in the list.
    EXPECT_THAT(
        eventsStartingWith("OnSystemSleep"),
        ElementsAre("OnSystemSleep SFB", "OnSystemSleep TEAMS", "OnSystemSleep CJAB", "OnSystemSleep IVES",
                    "OnSystemSleep DEXA", "OnSystemSleep ZOOM", "OnSystemSleep MANUAL"));
    events.clear();
    power.fireWake();
    EXPECT_FALSE(ui->bPowerModeSleep());
    // On wake the lights are rediscovered first, and only then does each connection restore, in
    // the same order as for sleep.
    EXPECT_THAT(eventsStartingWith("RestoreOnResume"),
                ElementsAre("initKelsaDevices", "RestoreOnResume SFB", "RestoreOnResume TEAMS",
                            "RestoreOnResume CJAB", "RestoreOnResume IVES", "RestoreOnResume DEXA",
                            "RestoreOnResume ZOOM", "RestoreOnResume MANUAL"));
}

TEST_F(MainUiTest, QuitResetsTheLightsReleasesHidLastAndLeavesTheUpdateTimer) {
    storeRanBefore({{PlainKey::ManualSelected, "Yes"},
                    {PlainKey::ManualEnabled, "Yes"},
                    {PlainKey::ApplicationDevice0, "MANUAL"}});
    const std::string light = sim->plugType(4);
    launch();
    ASSERT_TRUE(sim->show(light).on);
    events.clear();

    // The quit saves the settings, with each connection saving in turn inside that step.
    // Connection-thread cleanup then disconnects from the servers and exits the Dexa server. The
    // shutdown begins, the lights are reset, threads are cleaned up, and the timers and then the
    // service timers stop. Releasing the HID devices comes last.
    delegate->applicationWillTerminate();
    EXPECT_THAT(
        events,
        ElementsAre("SaveConfigSettings", "SaveConfigSettings SFB", "SaveConfigSettings TEAMS",
                    "SaveConfigSettings CJAB", "SaveConfigSettings IVES", "SaveConfigSettings DEXA",
                    "SaveConfigSettings ZOOM", "SaveConfigSettings MANUAL", "CleanUpConnectionThreads",
                    "disconnectFromServers", "exitDexaServer", "BeginShutdown", "ResetKelsaDevices",
                    "CleanupAllThreads", "StopTimers", "stopServiceTimers", "ReleaseDevices"));
    EXPECT_TRUE(ui->bShuttingDown());
    EXPECT_FALSE(sim->show(light).on);
    // The priority timer stops while the update timer is left running, the light is dark, no HID
    // manager stays open, and the only output is the single quit line.
    EXPECT_FALSE(ui->priorityTimerRunning());
    EXPECT_TRUE(ui->updateTimerRunning());
    EXPECT_EQ(sim->openManagers(), 0u);
    EXPECT_EQ(out.str(), "Kelsa: App quits\n");

    // Once shutting down, a status update leaves the light alone.
    const std::size_t before = sim->outputsTo(light).size();
    ui->aoOrventDevices(0)->UpdateKelsaForManualStatus("Online");
    EXPECT_EQ(sim->outputsTo(light).size(), before);
}

// The program's handoff: light work runs on the lights' workers while the test goes on, and the
// lights' pauses last until the test moves their clock.
class MainUiQuitWhileFlashing : public MainUiTest {
protected:
    MainUiQuitWhileFlashing() : MainUiTest(VirtualClock::Mode::Stepped) {
        // Return lets light work go on on the lights' workers while the test thread continues,
        // which the timekeeping thread below relies on.
        lightHandoff = LightWorker::Handoff::Return;
    }
};

TEST_F(MainUiQuitWhileFlashing, QuitDuringALongFlashResetsEveryLightWithinItsBound) {
    storeRanBefore({{PlainKey::ManualSelected, "Yes"},
                    {PlainKey::ManualEnabled, "Yes"},
                    {PlainKey::ApplicationDevice0, "MANUAL"},
                    {PlainKey::ApplicationDevice1, "MANUAL"}});
    // A type-4 light and a type-1 light, each assigned to the manual connection, fill slots 0 and
    // 1.
    const std::string rgb = sim->plugType(4);
    const std::string legacy = sim->plugType(1);
    launch();
    // The launch's own light work must finish before the flash and the blink are started on top of
    // it.
    ASSERT_TRUE(ui->WaitForLightWork(kPatience));
    ASSERT_TRUE(sim->show(rgb).on);

    // Slot 0 flashes green for 2.6 s as Identify does; slot 1 blinks at the low speed (a cycle of
    // 2.3 s). Both workers are inside their pauses when the quit begins.
    OrventDevices& flashing = *ui->aoOrventDevices(0);
    flashing.SetlightColor(localizer.localizedString("color-green"));
    flashing.UpdateDovovIdazaColor();
    flashing.StartLightFlash();
    flashing.Pause(std::chrono::milliseconds(2600));
    OrventDevices& blinking = *ui->aoOrventDevices(1);
    blinking.SetflashSpeed(localizer.localizedString("flash-value-low"));
    blinking.SetbStopBlinking(false);
    blinking.StartBlinkingThread(false, "MANUAL");
    // Both workers are blocked in a pause of the stepped clock before the quit starts, which is
    // the state this test needs.
    ASSERT_TRUE(lightClock->waitForSleepers(2));
    ASSERT_TRUE(sim->show(rgb).flashing);
    ASSERT_TRUE(sim->show(legacy).on);

    // The lights' time moves only once the quit has stopped the blinking (so no new cycle
    // begins), and only while every light still at work is inside a pause: then it jumps to the
    // earliest end among them. Time a light spends between its pauses, or the quit between its
    // steps, never counts, however slow the machine. Once no light is at work the time stands; a
    // quit still waiting after the patience is given time in steps, so that it shows what it took.
    const Clock::Duration quitStart = lightClock->now();
    // The flash's pause began at quitStart, since the clock has not moved since then, so it ends
    // 2600 ms later in the lights' time.
    const Clock::Duration flashEnd = quitStart + std::chrono::milliseconds(2600);
    std::atomic<bool> quitDone{false};
    // Declared after quitDone, so the jthread is joined at the end of the scope before quitDone is
    // destroyed. Setting quitDone after the quit lets its loop end.
    std::jthread time([&] {
        auto lastMove = std::chrono::steady_clock::now();
        while (!quitDone) {
            const Clock::Duration now = lightClock->now();
            // At work: the flashing light until its pause ends, the blinking one until its loop ends.
            const std::size_t atWork =
                (now < flashEnd ? 1u : 0u) + (blinking.bBlinkingInProgress() ? 1u : 0u);
            std::map<std::thread::id, Clock::Duration> lastEnds;
            // Later sleeps of a thread overwrite earlier ones, so the map keeps, for each worker,
            // the end of the last pause it recorded.
            for (const VirtualClock::Sleep& s : lightClock->sleeps()) lastEnds[s.thread] = s.start + s.length;
            std::vector<Clock::Duration> ahead;
            for (const auto& [thread, end] : lastEnds)
                if (end > now) ahead.push_back(end);
            // Time jumps only when every light at work is asleep and each has a pause still ahead.
            // For example, with the flash ending at +2600 ms and the blink's last pause at +1000
            // ms, the clock moves 1000 ms, then on a later pass 1600 ms to the flash's end.
            if (blinking.bStopBlinking() && atWork > 0 && lightClock->sleepersNow() == atWork &&
                ahead.size() == atWork) {
                lightClock->advance(*std::min_element(ahead.begin(), ahead.end()) - now);
                lastMove = std::chrono::steady_clock::now();
            } else {
                // If no jump has happened for kPatience of real time, the clock creeps on in 100
                // ms steps, so a stuck quit still ends and reports how long it took.
                if (std::chrono::steady_clock::now() - lastMove > kPatience)
                    lightClock->advance(std::chrono::milliseconds(100));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    delegate->applicationWillTerminate();
    // The quit's length is measured on the lights' clock, not in real time, so a slow machine does
    // not change it.
    const Clock::Duration waited = lightClock->now() - quitStart;
    quitDone = true;

    EXPECT_LT(waited, OrventConnectMainUi::kLightWorkBound)
        << "the quit took " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
        << " ms of the lights' time; the flash had 2600 ms left";
    EXPECT_FALSE(sim->show(rgb).on);
    EXPECT_FALSE(sim->show(rgb).flashing);
    EXPECT_FALSE(sim->show(legacy).on);
    // The flash ran its full length before the reset reached the light.
    const auto reports = sim->outputsTo(rgb);
    ASSERT_FALSE(reports.empty());
    // The last output to the RGB light, the reset, is stamped at 2600 ms or later.
    EXPECT_GE(reports.back().time, std::chrono::milliseconds(2600));
    EXPECT_EQ(out.str(), "Kelsa: App quits\n");
}

TEST_F(MainUiTest, ReopenShowsTheRightWindow) {
    // The recording alerts stand in for the process-wide alerts only for this test's scope.
    const ScopedProcessWide<Alerts> alertsScope(std::make_shared<RecordingAlerts>());
    // sharedAlerts() answers the object installed just above, so the cast names its real type.
    auto& alerts = static_cast<RecordingAlerts&>(sharedAlerts());
    storeRanBefore({});
    launch();
    // With no light at all, reopening only shows the no-devices alert.
    delegate->applicationShouldHandleReopen();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].title, "Signalcast");
    EXPECT_EQ(alerts.shown()[0].message, "mainUI-nodevicesTessaro");

    sim->plugType(4);
    loop->runPending();
    events.clear();
    // With a light but no connection selected, reopening answers true and brings up the
    // connections window.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_THAT(events, Contains("bringConnectionsWindowToFront"));

    // Once a connection is selected, reopening shows the main window instead, and no further alert
    // appears.
    settings->StoreSettings_ZoomSelected("Yes");
    events.clear();
    delegate->applicationShouldHandleReopen();
    EXPECT_THAT(events, Contains("bringMainWindowToFront"));
    EXPECT_THAT(events, Not(Contains("bringConnectionsWindowToFront")));
    EXPECT_EQ(alerts.shown().size(), 1u);
}

TEST_F(MainUiTest, MissingResourcesStillLeaveTimersAndHotPlug) {
    storeRanBefore({});
    // Launching without a resources folder logs the failure but still starts both timers and keeps
    // handling plugs.
    launch(std::nullopt);
    EXPECT_THAT(systemLog.lines(), Contains("Unable to load resources folder..."));
    EXPECT_TRUE(ui->priorityTimerRunning());
    EXPECT_TRUE(ui->updateTimerRunning());
    sim->plugType(4);
    loop->runPending();
    EXPECT_EQ(ui->nNumberOfDevices(), 1);
}

}  // namespace
