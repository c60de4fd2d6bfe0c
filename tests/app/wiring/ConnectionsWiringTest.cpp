// The Connections window, its timers and the application menu inside the composed application:
// the main window controller over simulated lights, a manual main loop and virtual clocks, with
// the real windows offscreen.
#include <gtest/gtest.h>

// clang-format off
#include "app/AppWorld.h"
#include "app/AppMenus.h"
#include "app/StatusAreaIcon.h"
#include "app/BuildInfo.h"
#include "app/wiring/ConnectionsWiring.h"
#include "app/DeviceWindows.h"
#include "app/KelsaAppDelegate.h"
#include "app/MainWindow.h"
#include "app/OrventConnectMainUi.h"
#include "app/SignalcastApplication.h"
#include "app/UpdateWindows.h"
#include "connections/core/ConnectRequests.h"
#include "connections/window/ConnectionSelection.h"
#include "connections/set/ConnectionSet.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/window/ConnectionsWindowLogic.h"
#include "connections/core/ManageConnections.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/FakePowerMonitor.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"
#include "ui/AboutDialog.h"
#include "ui/ConnectionsWindow.h"
#include "ui/DevicesWindow.h"
#include "ui/NameplateWindow.h"
#include "ui/UpdateOptions.h"

#include <QAction>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
// clang-format on

namespace {

using C = ConnectionId;

// Records what start-up and quit ask of the connections' services.
class RecordingOperations final : public ConnectOperations {
public:
    void setAutomaticConnection(ConnectionId id, bool on) override {
        calls.push_back("auto " + code(id) + (on ? " on" : " off"));
    }
    void connectToServer(ConnectionId id) override { calls.push_back("connect " + code(id)); }
    void disconnectFromServer(ConnectionId id) override { disconnected.push_back(id); }
    std::int64_t teamsRefreshTokenTimerInterval() override { return 3300; }
    static std::string code(ConnectionId id) { return std::string(connectionInfo(id).code); }
    std::vector<std::string> calls;
    std::vector<ConnectionId> disconnected;
};

class ConnectionsWiringTest : public AppWorld {
protected:
    void closeWindows() override {
        updateWindows.reset();
        statusIcon.reset();
        menus.reset();
        wiring.reset();
        deviceWindows.reset();
    }

    // A user who has run the application before and applied a selection once.
    void storeRanBefore() {
        storeReturningUser();
        settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
    }

    // Launches as the composition root does: the controller, the windows its hooks reach, the
    // menus, then the delegate's launch and the plug notices queued by it.
    void launch() {
        MainUiHooks hooks;
        DeviceWindows::addHooks(hooks, deviceWindows);
        ConnectionsWiring::addHooks(hooks, wiring);
        AppMenus::addHooks(hooks, menus);
        UpdateWindows::addHooks(hooks, updateWindows);
        hooks.refreshTabs = [this] { ++tabRefreshes; };
        hooks.bringMainWindowToFront = [this] { window.bringToFront(); };
        hooks.applyAllDevicesTo = [this](ConnectionId id) { givenAllLights.push_back(id); };
        installController(hooks);
        deviceWindows = makeDeviceWindows();
        wiring = std::make_unique<ConnectionsWiring>(ConnectionsWiring::World{
            *ui, *manager, *loop, alerts, KeyAsText, hooks.refreshTabs, hooks.applyAllDevicesTo,
            hooks.updateConnectButtons, hooks.updateNamePlateText});
        wiring->setOperations(operations);
        menus = std::make_unique<AppMenus>(AppMenus::World{
            window, alerts, KeyAsText, [this] { return ui->nNumberOfDevices(); }, folder.path(),
            [this] { wiring->menuitemConnections_Clicked(); },
            [this] { deviceWindows->openManageDevicesWindow(); },
            [this] { deviceWindows->openNameplateConfigurationWindow(); },
            [this] { ui->menuitemMuteDevices_Clicked(); }, [this] { ui->menuitemResetDevices_Clicked(); },
            [this] { ui->CheckForUpdates(UpdateCheckSender::MenuItem); }, [this] { ui->OpenUpdateOptions(); },
            [this] { ++quits; }});
        updateWindows = std::make_unique<UpdateWindows>(
            UpdateWindows::World{*settings, alerts, *loop, KeyAsText, [this] { ++quits; }});
        window.setCloseHandler([this] { (void)ui->windowShouldClose(); });
        launchDelegate(ControllerHooks(*ui));
    }

    // The status-area icon as the composition root makes it, with or without a status area, then
    // the step after launch.
    void makeStatusIcon(bool statusArea) {
        statusIcon = std::make_unique<StatusAreaIcon>(StatusAreaIcon::World{
            menus->mainAppMenu(), menus->logo(), [this] { delegate->applicationShouldHandleReopen(); },
            alerts, KeyAsText, [this] { return ui->nNumberOfDevices(); },
            [statusArea] { return statusArea; }});
        statusIcon->afterLaunch();
    }

    ConnectionsWindow& connectionsWindow() { return wiring->window(); }
    QCheckBox* box(C id) const { return wiring->window().checkBoxConnection(manager->GetIndexOf(id)); }
    void clickBox(C id) { QTest::mouseClick(box(id), Qt::LeftButton, {}, QPoint(8, box(id)->height() / 2)); }
    PresenceSource& connection(C id) { return ui->connections().connection(id); }

    std::shared_ptr<RecordingUrlOpener> links = std::make_shared<RecordingUrlOpener>();
    ScopedProcessWide<UrlOpener> installedLinks{links};
    std::shared_ptr<RecordingOperations> operations = std::make_shared<RecordingOperations>();
    int tabRefreshes = 0;
    int quits = 0;
    std::vector<ConnectionId> givenAllLights;
    MainWindow window;
    std::unique_ptr<DeviceWindows> deviceWindows;
    std::unique_ptr<ConnectionsWiring> wiring;
    std::unique_ptr<AppMenus> menus;
    std::unique_ptr<UpdateWindows> updateWindows;
    std::unique_ptr<StatusAreaIcon> statusIcon;
};

TEST_F(ConnectionsWiringTest, WithoutALightConnectionsAndDevicesAlertButTheNameplateOpens) {
    storeRanBefore();
    launch();
    ASSERT_EQ(ui->nNumberOfDevices(), 0);

    menus->connectionsItem()->trigger();
    menus->devicesItem()->trigger();
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::string>{"mainUI-nodevicesTessaro", "mainUI-nodevicesTessaro"}));
    for (const auto& shown : alerts.shown()) EXPECT_EQ(shown.title, "Signalcast");
    EXPECT_FALSE(connectionsWindow().isVisible());
    EXPECT_FALSE(deviceWindows->devicesWindow().isVisible());

    menus->nameplateItem()->trigger();
    EXPECT_TRUE(deviceWindows->nameplateWindow().isVisible());
    EXPECT_EQ(alerts.messages().size(), 2u);
}

TEST_F(ConnectionsWiringTest, ChoosingConnectionsAndOkAppliesThemAndTheTickFindsTheWinner) {
    storeRanBefore();
    sim->plugType(4);
    launch();
    ASSERT_EQ(ui->nNumberOfDevices(), 1);
    // Before any choice the tick runs but finds no winner.
    loop->advance(OrventConnectMainUi::kPriorityTickInterval);
    EXPECT_EQ(wiring->timers().currentHighPriorityConnection(), "");

    menus->connectionsItem()->trigger();
    ASSERT_TRUE(connectionsWindow().isVisible());
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(wiring->logic().isRowHighlighted(0));
    EXPECT_EQ(wiring->logic().selectedConnection(), manager->connectionOnRow(0));

    // The first click highlights the row, the second checks it.
    for (C id : {C::Manual, C::Zoom}) {
        clickBox(id);
        clickBox(id);
        ASSERT_TRUE(box(id)->isChecked());
    }
    clickBox(C::Zoom);  // and off again
    ASSERT_FALSE(box(C::Zoom)->isChecked());
    const int refreshesBefore = tabRefreshes;
    QTest::mouseClick(connectionsWindow().buttonOk(), Qt::LeftButton);

    EXPECT_FALSE(connectionsWindow().isVisible());
    EXPECT_EQ(tabRefreshes, refreshesBefore + 1);
    EXPECT_EQ(givenAllLights, std::vector<ConnectionId>{C::Manual});
    EXPECT_TRUE(manager->IsSelected(C::Manual));
    EXPECT_FALSE(manager->IsSelected(C::Zoom));
    EXPECT_EQ(settings->ReadSettings_ManualSelected(), "Yes");
    EXPECT_TRUE(connection(C::Manual).bAppConnectionEnabled());
    EXPECT_TRUE(connection(C::Manual).bIsHighPriority());

    // The wired 5 s tick now names the manual connection, once per change.
    loop->advance(OrventConnectMainUi::kPriorityTickInterval);
    EXPECT_EQ(wiring->timers().currentHighPriorityConnection(), "manual");
    EXPECT_EQ(wiring->timers().previousHighPriorityConnection(), "");
    loop->advance(OrventConnectMainUi::kPriorityTickInterval);
    EXPECT_EQ(wiring->timers().previousHighPriorityConnection(), "manual");

    // Reopened from the menu, the window shows the applied checks.
    menus->connectionsItem()->trigger();
    EXPECT_TRUE(box(C::Manual)->isChecked());
    EXPECT_FALSE(box(C::Zoom)->isChecked());
}

TEST_F(ConnectionsWiringTest, FirstRunWithALightAppliesTheDefaultChoiceAndQuitStopsTheWork) {
    settings->Settings_WriteDefaultValues(localizer);  // first run: the flag says "Yes"
    sim->plugType(4);
    launch();

    // Rows 0 to 3 cleared and row 4 checked, then applied (rows 5 and 6 keep the checks they
    // start with before any apply); the hub's listener started, the window stays closed.
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(manager->IsSelected(*manager->connectionOnRow(row))) << row;
    const std::optional<ConnectionId> row4 = manager->connectionOnRow(4);
    ASSERT_TRUE(row4);
    EXPECT_NE(std::find(givenAllLights.begin(), givenAllLights.end(), *row4), givenAllLights.end());
    EXPECT_TRUE(manager->IsSelected(*row4));
    EXPECT_EQ(settings->ReadSettings_ApplicationRunningFirstTime(), "No");
    ASSERT_EQ(*row4, C::Dexa);
    EXPECT_TRUE(wiring->requests().dexaThreadStarted());
    EXPECT_FALSE(connectionsWindow().isVisible());
    EXPECT_TRUE(wiring->logic().isRowHighlighted(0)) << "start-up chose the first row";

    wiring->timers().starttimerMonitorSfbServerConnection();
    ASSERT_TRUE(wiring->timers().isMonitorRunning(C::Sfb));
    delegate->applicationWillTerminate();
    EXPECT_FALSE(ui->priorityTimerRunning());
    EXPECT_FALSE(wiring->timers().isMonitorRunning(C::Sfb));
    EXPECT_EQ(operations->disconnected, (std::vector<ConnectionId>{C::Sfb, C::Teams, C::Cjab}));
    // The connections' own disconnects leave the user's reconnect wish alone.
    EXPECT_NE(settings->ReadSettings_SfbConnectionTriedLastTime(), std::nullopt);
}

// Skype for Business and Teams chosen and connected last time: the launch reconnects them with
// automatic connection on, their monitors run while they are on, and the Teams disconnect stops the
// token timer the main window runs.
// The window's widgets wait for its first opening, then show the choice start-up made meanwhile.
TEST_F(ConnectionsWiringTest, TheWindowIsBuiltWhenFirstOpenedWithTheChoiceStartUpMade) {
    settings->Settings_WriteDefaultValues(localizer);
    sim->plugType(4);
    launch();
    EXPECT_EQ(builtWindows<ConnectionsWindow>(), 0);

    menus->connectionsItem()->trigger();
    ASSERT_EQ(builtWindows<ConnectionsWindow>(), 1);
    EXPECT_TRUE(connectionsWindow().isVisible());
    for (int row = 0; row < manager->nNumberOfConnections(); ++row)
        EXPECT_EQ(connectionsWindow().checkBoxConnection(row)->isChecked(), wiring->logic().isRowChecked(row))
            << row;
    EXPECT_TRUE(box(C::Dexa)->isChecked());
    EXPECT_EQ(connectionsWindow().textFieldConnectionDetailsTitle()->text().toStdString(),
              wiring->logic().pane().title);
}

// The program's close with the window never opened leaves it unbuilt.
TEST_F(ConnectionsWiringTest, ClosingTheMainWindowBuildsNoConnectionsWindow) {
    storeRanBefore();
    sim->plugType(4);
    launch();
    window.show();
    window.close();
    EXPECT_EQ(builtWindows<ConnectionsWindow>(), 0);
}

TEST_F(ConnectionsWiringTest, LaunchReconnectsSilentlyAndTheMonitorsFollowTheSwitch) {
    storeRanBefore();
    for (const Key key :
         {Key(PlainKey::SkypeForBusinessSelected), Key(PlainKey::SkypeForBusinessEnabled),
          Key(PlainKey::TeamsSelected), Key(PlainKey::TeamsEnabled),
          Key(PlainKey::SfbConnectionTriedLastTime), Key(PlainKey::TeamsConnectionTriedLastTime)})
        settings->store(key, "Yes");
    sim->plugType(4);
    launch();

    EXPECT_EQ(operations->calls, (std::vector<std::string>{"auto SFB on", "auto TEAMS on", "connect TEAMS"}));
    ConnectionTimers& timers = wiring->timers();
    EXPECT_TRUE(timers.isMonitorRunning(C::Sfb));
    EXPECT_TRUE(timers.isMonitorRunning(C::Teams));

    timers.starttimerTeamsRefreshAccessToken();
    ASSERT_TRUE(timers.isTokenRefreshRunning());
    wiring->requests().Disconnect(C::Teams);
    EXPECT_FALSE(timers.isTokenRefreshRunning());

    // Teams unchecked in the Connections window and applied: switched off, its monitor ends.
    menus->connectionsItem()->trigger();
    clickBox(C::Teams);  // highlights the row, unless it was highlighted already
    if (box(C::Teams)->isChecked()) clickBox(C::Teams);
    ASSERT_FALSE(box(C::Teams)->isChecked());
    QTest::mouseClick(connectionsWindow().buttonOk(), Qt::LeftButton);
    EXPECT_FALSE(connection(C::Teams).bAppConnectionEnabled());
    EXPECT_FALSE(timers.isMonitorRunning(C::Teams));
    EXPECT_TRUE(timers.isMonitorRunning(C::Sfb));
}

TEST_F(ConnectionsWiringTest, MenuItemsLinksAboutAndTheEditionLook) {
    storeRanBefore();
    sim->plugType(4);  // a light with a ringtone player: the Mute item is enabled
    launch();

    // The update options open with the stored options; opening them again replaces the window.
    ASSERT_TRUE(menus->checkForUpdatesItem()->isEnabled());
    settings->StoreSettings_ConfigureOptionsFrequency("4");
    menus->updateOptionsItem()->trigger();
    UpdateOptions* options = updateWindows->updateOptionDialog();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_TRUE(options->enableUpdateCheckBox()->isChecked());
    EXPECT_EQ(options->frequencyTextBox()->text(), "4");
    menus->updateOptionsItem()->trigger();
    EXPECT_NE(updateWindows->updateOptionDialog(), nullptr);

    ASSERT_TRUE(menus->menuitemMuteDevices()->isEnabled());
    EXPECT_FALSE(menus->menuitemMuteDevices()->isChecked());
    menus->menuitemMuteDevices()->trigger();
    EXPECT_TRUE(ui->bDevicesMuted());
    EXPECT_TRUE(menus->menuitemMuteDevices()->isChecked());
    EXPECT_EQ(settings->ReadSettings_DevicesMuted(), "Yes");

    for (QAction* link :
         {menus->orventWebpageItem(), menus->userGuideItem(), menus->faqItem(), menus->supportCallItem()})
        link->trigger();
    EXPECT_EQ(links->urls(),
              (std::vector<std::string>{
                  std::string(BuildInfo::kEditionSupportLink), std::string(BuildInfo::kUserGuideLink),
                  std::string(BuildInfo::kFaqLink), std::string(BuildInfo::kSupportCallLink)}));
    for (const std::string& url : links->urls()) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_TRUE(alerts.messages().empty());
    // With no browser to open it, the user is told so, with the address to go to.
    links->setResult(false);
    menus->faqItem()->trigger();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, "mainUI-link-not-opened " + std::string(BuildInfo::kFaqLink));
    EXPECT_EQ(alerts.shown()[0].kind, Alerts::Kind::Error);
    alerts.clear();

    menus->AboutMenu()->trigger();
    QPointer<AboutDialog> first = menus->aboutDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->versionLabel()->text().toStdString(), "Version " + std::string(BuildInfo::kVersion));
    EXPECT_EQ(first->parentWidget(), &window);
    // The same OK button as every other window's: a plain "OK", the default, and it closes the box.
    ASSERT_NE(first->okButton(), nullptr);
    EXPECT_EQ(first->okButton()->text(), "OK");
    EXPECT_TRUE(first->okButton()->isDefault());
    EXPECT_TRUE(first->okButton()->icon().isNull());
    EXPECT_EQ(first->okButton()->text(), updateWindows->updateOptionDialog()->okButton()->text());
    menus->AboutMenu()->trigger();
    EXPECT_TRUE(first.isNull()) << "the window opened before goes";
    EXPECT_NE(menus->aboutDialog(), nullptr);

    // Start-up gave the edition's look; once more changes nothing.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(window.windowTitle(), "mainUI-tesarroAppTitle");
        EXPECT_EQ(menus->mainAppMenu()->title(), "mainUI-tesarroAppTitle");
        EXPECT_EQ(menus->AboutMenu()->text(), "About mainUI-tesarroAppTitle");
        EXPECT_FALSE(window.windowIcon().isNull());
        menus->CustomizeTessaroBuild();
    }

    menus->quitItem()->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(ConnectionsWiringTest, ClosingTheMainWindowClosesTheOthersAndSavesEveryConnection) {
    storeRanBefore();
    sim->plugType(4);
    launch();
    window.show();
    menus->connectionsItem()->trigger();
    deviceWindows->openManageDevicesWindow();
    // An unapplied check: the program's close keeps it, unlike the user's close box.
    clickBox(C::Zoom);
    clickBox(C::Zoom);
    const Key saved = Key::manualKey(ManualAttribute::LightRGB, 0);
    settings->store(saved, std::nullopt);

    window.close();
    EXPECT_FALSE(connectionsWindow().isVisible());
    EXPECT_FALSE(deviceWindows->devicesWindow().isVisible());
    EXPECT_FALSE(deviceWindows->nameplateWindow().isVisible());
    EXPECT_EQ(settings->read(saved), "0,150,0");
    EXPECT_EQ(manager->selectedWord(C::Zoom), "Yes");
}

}  // namespace

// Without a light no window shows: the status-area icon offers the menu, or, where the desktop has no
// status area, the user is told once what the application waits for.
TEST_F(ConnectionsWiringTest, AStartWithoutALightIsReachableThroughTheStatusAreaOrTold) {
    storeRanBefore();
    launch();
    ASSERT_EQ(ui->nNumberOfDevices(), 0);
    makeStatusIcon(true);
    ASSERT_NE(statusIcon->trayIcon(), nullptr);
    EXPECT_TRUE(statusIcon->trayIcon()->isVisible());
    EXPECT_EQ(statusIcon->trayIcon()->contextMenu(), menus->mainAppMenu());
    EXPECT_FALSE(statusIcon->trayIcon()->icon().isNull());
    EXPECT_TRUE(alerts.messages().empty());

    makeStatusIcon(false);
    EXPECT_EQ(statusIcon->trayIcon(), nullptr);
    statusIcon->afterLaunch();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"mainUI-nodevicesTessaro"});
}

TEST_F(ConnectionsWiringTest, ActivatingTheStatusAreaIconWithALightBringsTheMainWindowForward) {
    storeRanBefore();
    settings->StoreSettings_ManualSelected("Yes");
    manager->Initialize();
    sim->plugType(4);
    launch();
    ASSERT_EQ(ui->nNumberOfDevices(), 1);
    makeStatusIcon(true);
    window.hide();
    Q_EMIT statusIcon->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(alerts.messages().empty());
    makeStatusIcon(false);
    EXPECT_TRUE(alerts.messages().empty()) << "with a light the window shows; nothing to tell";
}
