#pragma once
// The simulated world the application runs in during its in-process tests: virtual clocks, a
// manual main loop, simulated lights behind the light control library, a settings file in a
// private folder, recording system log and alerts, and a power monitor the test drives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "app/DeviceWindows.h"
#include "app/KelsaAppDelegate.h"
#include "app/OrventConnectMainUi.h"
#include "connections/core/ManageConnections.h"
#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/FakePowerMonitor.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"

class AppWorld : public ::testing::Test {
protected:
    explicit AppWorld(Localizer localizer = Localizer(),
                      VirtualClock::Mode lightClockMode = VirtualClock::Mode::Instant);
    ~AppWorld() override;

    // Stops the application, then lets the derived fixture close its windows before the
    // controller goes.
    void TearDown() override { stop(); }

    // Opens the settings file and the connection list kept in it.
    void openStore();
    // The settings of a user who has run the application before (no first-run window).
    void storeReturningUser();

    // Makes the controller over this world with the given hooks and installs it.
    void installController(MainUiHooks hooks, std::optional<std::filesystem::path> resources);
    void installController(MainUiHooks hooks) { installController(std::move(hooks), folder.path()); }
    // The Devices and nameplate windows over the installed controller.
    std::unique_ptr<DeviceWindows> makeDeviceWindows();
    // The delegate's launch with these hooks, then whatever the main loop has queued (the plug
    // notice of every light present at launch).
    void launchDelegate(KelsaAppHooks hooks);

    // How many windows of the kind exist among the application's top-level widgets.
    template <typename Window>
    static int builtWindows() {
        const QWidgetList all = QApplication::topLevelWidgets();
        return static_cast<int>(std::count_if(
            all.begin(), all.end(), [](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; }));
    }

    // The delegate goes, then the windows of the derived fixture, then the controller.
    void stop();
    // Closes what the derived fixture made over the controller, while the controller is still there.
    virtual void closeWindows() {}

    TempFolder folder;
    std::shared_ptr<VirtualClock> libraryClock;
    std::shared_ptr<VirtualClock> lightClock;
    VirtualClock diagnosticsClock;
    std::shared_ptr<ManualMainLoop> loop;
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<LightControlLibrary> library;
    std::unique_ptr<ConfigurationSettings> settings;
    std::unique_ptr<ManageConnections> manager;
    Localizer localizer;
    RecordingSystemLog systemLog;
    RecordingAlerts alerts;
    FakePowerMonitor power;
    std::ostringstream out;
    // What the controller is made with for its update checks (none and the system clock by default).
    UpdateFeed* updateFeed = nullptr;
    std::function<std::chrono::system_clock::time_point()> wallClock;
    // How the controller's slot objects hand work to their lights (by default a call returns once
    // its work has reached the light).
    LightWorker::Handoff lightHandoff = LightWorker::Handoff::WaitUntilDone;
    std::unique_ptr<OrventConnectMainUi> ui;
    std::unique_ptr<KelsaAppDelegate> delegate;
};
