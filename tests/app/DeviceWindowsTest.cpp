// The Devices and nameplate windows inside the composed application: the main window controller
// over simulated lights, a manual main loop and virtual clocks, with the real windows offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppWorld.h"
#include "app/DeviceWindows.h"
#include "app/KelsaAppDelegate.h"
#include "app/OrventConnectMainUi.h"
#include "app/SignalcastApplication.h"
#include "connections/core/ManageConnections.h"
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
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"
#include "ui/DevicesWindow.h"
#include "ui/NameplateWindow.h"

namespace {

class DeviceWindowsTest : public AppWorld {
protected:
    // A user who has run the application before, so no first-run window gets in the way.
    DeviceWindowsTest() { storeReturningUser(); }
    void closeWindows() override { windows.reset(); }

    // Launches as the composition root does: the controller, then the windows it reaches
    // through its hooks, then the delegate's launch and the plug notices queued by it.
    void launch() {
        MainUiHooks hooks;
        DeviceWindows::addHooks(hooks, windows);
        installController(hooks);
        windows = makeDeviceWindows();
        KelsaAppHooks appHooks = ControllerHooks(*ui);
        appHooks.ResetKelsaDevices = [this, inner = appHooks.ResetKelsaDevices] {
            runningAtReset = windows->devices().IsDiagnosticsRunning();
            inner();
        };
        launchDelegate(std::move(appHooks));
    }

    // The name displays show the typed text in the first font of the lists.
    void storeTypedNameplateText(const std::string& text) {
        settings->StoreSettings_NameplateDisplayTextEnabled("Yes");
        settings->StoreSettings_NameplateMode("2");
        settings->StoreSettings_NameplateText(text);
        settings->StoreSettings_NameplateTextFontType(fontType);
        settings->StoreSettings_NameplateTextFontSize(fontSize);
    }
    const std::string fontType = ConfigureNameplateWindow::fontTypeList().at(0);
    const std::string fontSize = ConfigureNameplateWindow::fontSizeList().at(0);

    std::vector<std::string> listed() const {
        QComboBox* box = windows->devicesWindow().comboboxDeviceList();
        std::vector<std::string> names;
        for (int i = 0; i < box->count(); ++i) names.push_back(box->itemText(i).toStdString());
        return names;
    }

    std::optional<bool> runningAtReset;  // whether a run was going on when the quit reset the lights
    std::unique_ptr<DeviceWindows> windows;
};

TEST_F(DeviceWindowsTest, StartUpListsTheLightsInHiddenWindows) {
    sim->plugType(4);
    launch();

    EXPECT_EQ(listed(), std::vector<std::string>{"Rozudevure Viza"});
    EXPECT_EQ(windows->devicesWindow().comboboxDeviceList()->currentIndex(), 0);
    EXPECT_TRUE(windows->devicesWindow().buttonRunDiagnostics()->isEnabled());
    EXPECT_FALSE(windows->devicesWindow().isVisible());
    EXPECT_FALSE(windows->nameplateWindow().isVisible());

    windows->openManageDevicesWindow();
    EXPECT_TRUE(windows->devicesWindow().isVisible());
    // The Devices window's Configure Nameplate button reaches the nameplate window.
    windows->devices().buttonConfigureNameplate_Clicked();
    EXPECT_TRUE(windows->nameplateWindow().isVisible());
}

// The windows' widgets wait until a window is first asked for; built later, a window shows what its
// logic kept meanwhile.
TEST_F(DeviceWindowsTest, TheWindowsAreBuiltWhenFirstOpenedWithTheStateTheirLogicKept) {
    storeTypedNameplateText("Ada");
    const std::string first = sim->plugType(4);
    launch();
    EXPECT_EQ(builtWindows<DevicesWindow>(), 0);
    EXPECT_EQ(builtWindows<NameplateWindow>(), 0);

    const std::string second = sim->plugType(17);
    loop->runPending();
    windows->openManageDevicesWindow();
    EXPECT_EQ(builtWindows<DevicesWindow>(), 1);
    EXPECT_TRUE(windows->devicesWindow().isVisible());
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(builtWindows<NameplateWindow>(), 0);
    windows->devices().buttonConfigureNameplate_Clicked();
    EXPECT_TRUE(windows->nameplateWindow().isVisible());
    EXPECT_EQ(windows->nameplateWindow().textFieldNameplateDisplayText()->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(windows->nameplateWindow().manualRadioButton()->isChecked());
}

// Closing the windows when the last light goes does not build them.
TEST_F(DeviceWindowsTest, TheLastLightsUnplugBuildsNoWindow) {
    const std::string light = sim->plugType(4);
    launch();
    sim->unplug(light);
    loop->runPending();
    EXPECT_EQ(ui->nNumberOfDevices(), 0);
    EXPECT_EQ(builtWindows<DevicesWindow>(), 0);
    EXPECT_EQ(builtWindows<NameplateWindow>(), 0);
}

TEST_F(DeviceWindowsTest, PlugAndUnplugRefreshTheListAndTheLastLightClosesTheWindows) {
    const std::string first = sim->plugType(4);
    launch();
    windows->openManageDevicesWindow();
    windows->openNameplateConfigurationWindow();

    const std::string second = sim->plugType(17);
    loop->runPending();
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(ui->nNumberOfDevices(), 2);

    sim->unplug(first);
    loop->runPending();
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_TRUE(windows->devicesWindow().isVisible());

    sim->unplug(second);
    loop->runPending();
    EXPECT_EQ(ui->nNumberOfDevices(), 0);
    EXPECT_FALSE(windows->devicesWindow().isVisible());
    EXPECT_FALSE(windows->nameplateWindow().isVisible());
}

TEST_F(DeviceWindowsTest, ANewlyPluggedNameDisplayShowsTheNameplateText) {
    storeTypedNameplateText("Ada");
    sim->plugType(4);
    launch();
    windows->nameplate().WaitForNameplateSender();

    // Plugged twice: a display that comes back starts blank and must get the same text again.
    for (int round = 0; round < 2; ++round) {
        const std::string display = sim->plugType(17);
        loop->runPending();
        windows->nameplate().WaitForNameplateSender();
        const std::string shown = sim->show(display).framebuffer.render();
        ASSERT_FALSE(sim->show(display).framebuffer.empty()) << "round " << round;

        int slot = -1;
        for (int i = 0; i < ui->nNumberOfDevices(); ++i)
            if (GetDeviceTypeCode(i) == 17) slot = i;
        ASSERT_GE(slot, 0);
        const auto at = static_cast<std::uint8_t>(slot);
        ASSERT_EQ(ClearTextOnNameDisplay(at), kLightSuccess);
        ASSERT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(
                      at, "Ada", GetFontTypeFromFontDetails(fontType, fontSize)),
                  kLightSuccess);
        EXPECT_EQ(shown, sim->show(display).framebuffer.render()) << "round " << round;

        sim->unplug(display);
        loop->runPending();
    }
}

// The reports to a name display that change its text (clear, start offset, pixels, text), as
// the hex text of their command code; its light-control and colour reports are left out.
std::vector<std::vector<std::uint8_t>> TextReports(const hid::sim::SimBackend& sim,
                                                   const std::string& plate) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& report : sim.outputsTo(plate)) {
        const std::string code(report.bytes.begin(),
                               report.bytes.begin() + std::min<std::size_t>(2, report.bytes.size()));
        if (code == "00" || code == "02" || code == "04" || code == "07") out.push_back(report.bytes);
    }
    return out;
}

// A name display present at launch gets the stored text once, with no clear in front of it, and
// a light that is not a name display, plugged in or removed, sends the display nothing.
TEST_F(DeviceWindowsTest, TheNameDisplayIsNotBlankedAtStartOrByAnotherLightsPlug) {
    storeTypedNameplateText("Ada");
    const std::string plate = sim->plugType(17);
    launch();
    windows->nameplate().WaitForNameplateSender();
    const auto atStart = TextReports(*sim, plate);

    sim->clearReports();
    ASSERT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(
                  0, "Ada", GetFontTypeFromFontDetails(fontType, fontSize)),
              kLightSuccess);
    const auto once = TextReports(*sim, plate);
    EXPECT_TRUE(atStart == once) << "start-up sends the text once and nothing else: " << atStart.size()
                                 << " reports for " << once.size();

    sim->clearReports();
    const std::string light = sim->plugType(4);
    loop->runPending();
    windows->nameplate().WaitForNameplateSender();
    sim->unplug(light);
    loop->runPending();
    windows->nameplate().WaitForNameplateSender();
    EXPECT_EQ(TextReports(*sim, plate).size(), 0u);
}

TEST_F(DeviceWindowsTest, QuitDuringDiagnosticsEndsTheRunBeforeTheLightsAreReset) {
    sim->plugType(4);
    launch();
    OrventDevices& light = *ui->aoOrventDevices(0);

    windows->devicesWindow().buttonRunDiagnostics()->click();
    ASSERT_TRUE(windows->devices().IsDiagnosticsRunning());
    ASSERT_TRUE(light.bbDiagnosticsMode());
    // The run now waits for this thread to show its first step; the quit comes first.
    delegate->applicationWillTerminate();

    EXPECT_EQ(runningAtReset, false);
    EXPECT_FALSE(windows->devices().IsDiagnosticsRunning());
    EXPECT_FALSE(light.bbDiagnosticsMode());
    EXPECT_TRUE(windows->devicesWindow().buttonRunDiagnostics()->isEnabled());
}

}  // namespace
