// The main window's tabs over the real controller, simulated lights, a settings file in a private
// folder and a manual main loop, shown offscreen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppWorld.h"
#include "app/MainWindow.h"
#include "app/MainWindowTabs.h"
#include "app/OrventConnectMainUi.h"
#include "app/wiring/ConnectionsWiring.h"
#include "connections/core/ConnectOperations.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/StatusFunctionColumn.h"
#include "core/VirtualClock.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"
#include "ui/ColorButton.h"
#include "ui/ConnectionSettingsPage.h"
#include "ui/ConnectionsWindow.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr PlainKey kDeviceKeys[] = {PlainKey::ApplicationDevice0, PlainKey::ApplicationDevice1,
                                    PlainKey::ApplicationDevice2};

class MainWindowTabsTest : public AppWorld {
protected:
    MainWindowTabsTest()
        : AppWorld(Localizer{{{"manual", "Manual"}, {"skype-for-business", "Skype for Business"}}}) {
        storeReturningUser();
        settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
        for (const ConnectionInfo& c : kConnections) settings->store(c.selectedKey, "No");
    }
    void closeWindows() override {
        wiring.reset();
        installed = nullptr;
        tabs.reset();
    }

    // Selects the connections in this list order (row 0 first).
    void select(std::initializer_list<ConnectionId> ids) {
        int row = 0;
        for (ConnectionId id : ids) {
            settings->store(connectionInfo(id).selectedKey, "Yes");
            settings->store(connectionInfo(id).indexKey, std::to_string(row++));
        }
        for (const ConnectionInfo& c : kConnections)
            if (std::find(ids.begin(), ids.end(), c.id) == ids.end())
                settings->store(c.indexKey, std::to_string(row++));
    }

    // Plugs lights of type 4 with these stored ConnectionCode lists.
    void plugLights(std::initializer_list<const char*> lists) {
        int slot = 0;
        for (const char* list : lists) {
            settings->store(kDeviceKeys[slot], list);
            sim->plugType(4, static_cast<std::uint32_t>(++slot));
        }
    }

    // The controller's start-up with the tabs installed, then the plug notices of the lights.
    void launch() {
        window = std::make_unique<MainWindow>();
        MainUiHooks hooks;
        MainWindowTabs::provideHooks(hooks, installed);
        if (withConnectionsWindow) ConnectionsWiring::addHooks(hooks, wiring);
        installController(hooks);
        if (withConnectionsWindow) {
            // No nameplate text to send here.
            const MainUiHooks::Action noNamePlate;
            wiring = std::make_unique<ConnectionsWiring>(
                ConnectionsWiring::World{*ui, *manager, *loop, alerts, KeyAsText, hooks.refreshTabs,
                                         hooks.applyAllDevicesTo, hooks.updateConnectButtons, noNamePlate});
            // The services do nothing: only what the window's OK switches matters here.
            wiring->setOperations(std::make_shared<ConnectOperations>());
        }
        tabs = std::make_unique<MainWindowTabs>(
            *window->mainTabView(),
            MainWindowTabs::World{*ui, *manager, *lightClock, *loop, alerts,
                                  [this](std::string_view key) { return localizer.localizedString(key); }});
        installed = tabs.get();
        ui->Initialize();
        loop->runPending();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void clickTab(int index) {
        QTabBar* bar = window->mainTabView()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    std::string buttonTitle(ConnectionId id) {
        return tabs->pageWidget(id).connectButton()->text().toStdString();
    }

    // Whether launch() also makes the Connections window with what stands behind it.
    bool withConnectionsWindow = false;
    std::unique_ptr<MainWindow> window;
    MainWindowTabs* installed = nullptr;
    std::unique_ptr<MainWindowTabs> tabs;
    std::unique_ptr<ConnectionsWiring> wiring;
};

TEST_F(MainWindowTabsTest, TabsShowTheSelectedConnectionsInPriorityOrder) {
    select({ConnectionId::Teams, ConnectionId::Manual, ConnectionId::Sfb});
    plugLights({"TEAMS"});
    launch();
    EXPECT_THAT(tabs->tabLabels(), ElementsAre("Microsoft Teams", "Manual", "Skype for Business"));
    EXPECT_TRUE(tabs->IsTabAvailableOnTabView(ConnectionId::Manual));
    EXPECT_FALSE(tabs->IsTabAvailableOnTabView(ConnectionId::Zoom));

    // A new order rebuilds the set; a connection no longer checked loses its tab.
    // Rows now: Zoom 0 (checked), Manual 1 (cleared), Sfb 2, Teams 6.
    manager->SetRow(ConnectionId::Teams, manager->row(ConnectionId::Zoom));
    manager->SetRow(ConnectionId::Zoom, 0);
    const auto row = [this](ConnectionId id) { return manager->row(id); };
    using C = ConnectionId;
    manager->UpdateConnectionsList(row(C::Sfb), row(C::Cjab), row(C::Manual), row(C::IVES), row(C::Dexa),
                                   row(C::Zoom), row(C::Teams));
    manager->SetRowChecked(1, false);
    manager->SetRowChecked(manager->row(ConnectionId::Teams), true);
    tabs->RefreshTabs();
    EXPECT_THAT(tabs->tabLabels(), ElementsAre("Zoom", "Skype for Business", "Microsoft Teams"));

    // Nothing checked: no tabs.
    for (int row = 0; row < 7; ++row) manager->SetRowChecked(row, false);
    tabs->RefreshTabs();
    EXPECT_THAT(tabs->tabLabels(), IsEmpty());
}

// Two connections stored on the same row: the list shows them on two rows, and each checked row
// gets the tab of the connection it shows.
TEST_F(MainWindowTabsTest, DuplicateStoredRowsKeepEveryCheckedConnectionsTab) {
    select({ConnectionId::Teams, ConnectionId::Zoom});
    settings->store(connectionInfo(ConnectionId::Zoom).indexKey, "0");
    plugLights({"TEAMS"});
    launch();
    ASSERT_EQ(manager->row(ConnectionId::Zoom), manager->row(ConnectionId::Teams));
    EXPECT_THAT(tabs->tabLabels(), ElementsAre("Microsoft Teams", "Zoom"));
}

TEST_F(MainWindowTabsTest, WithoutALightTheTabsStayAndNoTabOpens) {
    select({ConnectionId::Teams, ConnectionId::Zoom});
    plugLights({"TEAMS"});
    launch();
    ASSERT_THAT(tabs->tabLabels(), ElementsAre("Microsoft Teams", "Zoom"));
    ASSERT_EQ(window->mainTabView()->currentIndex(), 0);

    for (const std::string& light : sim->pluggedLights()) sim->unplug(light);
    loop->runPending();
    ASSERT_EQ(ui->nNumberOfDevices(), 0);
    manager->SetRowChecked(manager->row(ConnectionId::Zoom), false);
    tabs->RefreshTabs();
    EXPECT_THAT(tabs->tabLabels(), ElementsAre("Microsoft Teams", "Zoom"));

    clickTab(1);
    EXPECT_EQ(window->mainTabView()->currentIndex(), 0);
    EXPECT_FALSE(tabs->shouldSelectTab(1));

    // With a light back, the same click opens the tab.
    sim->plugType(4, 9);
    loop->runPending();
    tabs->RefreshTabs();
    ASSERT_THAT(tabs->tabLabels(), ElementsAre("Microsoft Teams"));
    manager->SetRowChecked(manager->row(ConnectionId::Zoom), true);
    tabs->RefreshTabs();
    clickTab(1);
    EXPECT_EQ(window->mainTabView()->currentIndex(), 1);
}

// Only the shown tab's page is built at start; another is built when its tab opens, with the same
// look and state it would have had from the start.
TEST_F(MainWindowTabsTest, APageIsBuiltWhenItsTabIsFirstShown) {
    select({ConnectionId::Teams, ConnectionId::Sfb});
    plugLights({"TEAMS,SFB"});
    launch();
    const auto built = [this](ConnectionId id) {
        const std::string_view code = connectionInfo(id).code;
        return window->findChild<ConnectionSettingsPage*>(
            QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
    };
    ASSERT_NE(built(ConnectionId::Teams), nullptr);
    ASSERT_EQ(built(ConnectionId::Sfb), nullptr);
    const bool active = tabs->page(ConnectionId::Sfb).state().active;

    clickTab(1);
    ASSERT_EQ(window->mainTabView()->currentIndex(), 1);
    ConnectionSettingsPage* sfb = built(ConnectionId::Sfb);
    ASSERT_NE(sfb, nullptr);
    EXPECT_TRUE(sfb->isVisible());
    EXPECT_EQ(sfb->activeBox()->isChecked(), active);
    EXPECT_EQ(sfb->activeBox()->palette().color(QPalette::WindowText), QColor(66, 67, 68));
    // The selected status row is on the panel grey with its text in the plain dark colour, not the
    // style's highlight.
    for (ConnectionSettingsPage* page : {built(ConnectionId::Teams), sfb}) {
        QTableWidget* table = page->statusTable();
        ASSERT_NE(table, nullptr);
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        const QRect cell = table->visualRect(selected.front());
        const QImage cells = table->viewport()->grab().toImage();
        EXPECT_EQ(cells.pixelColor(cell.right() - 4, cell.center().y()), QColor(240, 240, 240));
        int darkest = 255;
        const int text =
            cell.left() + table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table) + 6;
        for (int x = text; x < cell.right(); ++x)
            for (int y = cell.top(); y < cell.bottom(); ++y)
                darkest = std::min(darkest, qGray(cells.pixel(x, y)));
        EXPECT_LT(darkest, 80);
    }
}

TEST_F(MainWindowTabsTest, TheLightChosenOnOnePageIsChosenOnTheNextTab) {
    select({ConnectionId::Teams, ConnectionId::Zoom});
    plugLights({"TEAMS,ZOOM", "TEAMS", "ZOOM"});
    launch();
    ConnectionSettingsPage& teams = tabs->pageWidget(ConnectionId::Teams);
    ConnectionSettingsPage& zoom = tabs->pageWidget(ConnectionId::Zoom);
    ASSERT_EQ(zoom.lightList()->currentIndex(), 0);

    // The user picks the third light on the Teams page.
    Q_EMIT teams.lightList()->activated(2);
    EXPECT_EQ(ui->nLastSelectedDeviceIndex(), 2);
    clickTab(1);
    ASSERT_EQ(window->mainTabView()->currentIndex(), 1);
    EXPECT_EQ(zoom.lightList()->currentIndex(), 2);
    // The page's light follows what its list shows, so its button speaks of the third light.
    EXPECT_EQ(ui->connections().zoom().nSelectedDeviceIndex(), 2);
    EXPECT_EQ(buttonTitle(ConnectionId::Zoom), "Disconnect");

    // A remembered light that has gone leaves the page's choice alone.
    ui->SetnLastSelectedDeviceIndex(4);
    clickTab(0);
    EXPECT_EQ(teams.lightList()->currentIndex(), 2);
}

TEST_F(MainWindowTabsTest, ApplyAllDevicesAddsTheCodeOnceAndSaves) {
    plugLights({"NOAPP", "", "TEAMS"});
    launch();
    ASSERT_EQ(ui->nNumberOfDevices(), 3);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ui->ApplyAllDevicesTo(ConnectionId::Zoom);
        const std::vector<std::string> expected = {"ZOOM", "ZOOM", "TEAMS,ZOOM"};
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(ui->aoOrventDevices(slot)->connectedApplication(), expected[slot]) << slot;
            EXPECT_EQ(settings->read(kDeviceKeys[slot]), expected[slot]) << slot;
        }
    }
    // The connection's statuses are switched on for every light it now serves.
    ZoomApp& zoom = ui->connections().zoom();
    const auto& d = zoom.block().descriptor();
    for (int slot = 0; slot < 3; ++slot)
        for (std::size_t r = 0; r < d.rowCount; ++r)
            EXPECT_EQ(zoom.block().cell(d.rows[r].status, slot, kColumnEnabled), "Yes") << slot;

    // A light that names the code already is left as it is.
    ui->aoOrventDevices(2)->SetConnectedApplication("SFB,TEAMS");
    ui->ApplyAllDevicesTo(ConnectionId::Teams);
    EXPECT_EQ(ui->aoOrventDevices(2)->connectedApplication(), "SFB,TEAMS");
    EXPECT_EQ(ui->aoOrventDevices(0)->connectedApplication(), "ZOOM,TEAMS");
}

// A new light present at launch goes to the selected table connections at the plug notice after
// start-up, once their settings were read: the statuses its Connect switched on stay on.
TEST_F(MainWindowTabsTest, ANewLightPresentAtLaunchKeepsTheStatusesItsConnectionSwitchedOn) {
    select({ConnectionId::Teams});
    settings->store(PlainKey::TeamsEnabled, "Yes");
    plugLights({"TEAMS", "NOAPP"});
    const std::string second = sim->pluggedLights().at(1);
    launch();
    ASSERT_EQ(ui->aoOrventDevices(1)->connectedApplication(), "TEAMS");

    TeamsApp& teams = ui->connections().teams();
    const auto& d = teams.block().descriptor();
    ASSERT_TRUE(settings->flush());
    ConfigurationSettings file(folder / "settings.json");
    for (std::size_t r = 0; r < d.rowCount; ++r) {
        EXPECT_EQ(teams.block().cell(d.rows[r].status, 1, kColumnEnabled), "Yes") << r;
        EXPECT_EQ(file.read(*Key::grid(GridConnection::Teams, d.rows[r].status, GridAttribute::Enabled, 1)),
                  "Yes")
            << r;
    }

    teams.SetUserStatus("Busy");
    teams.SetStatus();
    EXPECT_TRUE(sim->show(second).on);
}

TEST_F(MainWindowTabsTest, ApplyAllDevicesWithoutALightChangesNothing) {
    settings->store(PlainKey::ApplicationDevice0, "NOAPP");
    launch();
    ui->ApplyAllDevicesTo(ConnectionId::Zoom);
    EXPECT_EQ(settings->read(PlainKey::ApplicationDevice0), "NOAPP");
    EXPECT_EQ(ui->aoOrventDevices(0)->connectedApplication(), "NOAPP");
}

TEST_F(MainWindowTabsTest, ConnectButtonFollowsTheChosenLightsCodes) {
    select({ConnectionId::Teams});
    plugLights({"SFB", "", "SFB,TEAMS"});
    launch();
    const struct {
        int slot;
        const char* title;
    } cases[] = {{0, "Connect"}, {1, "Connect"}, {2, "Disconnect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        Q_EMIT tabs->pageWidget(ConnectionId::Teams).lightList()->activated(c.slot);
        EXPECT_EQ(buttonTitle(ConnectionId::Teams), c.title);
    }

    // The title changes only when the page's refresh runs.
    Q_EMIT tabs->pageWidget(ConnectionId::Teams).lightList()->activated(0);
    ui->aoOrventDevices(0)->SetConnectedApplication("SFB,TEAMS");
    EXPECT_EQ(buttonTitle(ConnectionId::Teams), "Connect");
    tabs->UpdateConnectButton();
    EXPECT_EQ(buttonTitle(ConnectionId::Teams), "Disconnect");

    // A page without a chosen light keeps its title.
    tabs->page(ConnectionId::Zoom).chooseLight(-1);
    const std::string before = buttonTitle(ConnectionId::Zoom);
    ui->aoOrventDevices(0)->SetConnectedApplication(before == "Connect" ? "ZOOM" : "NOAPP");
    tabs->UpdateConnectButtonOn(ConnectionId::Zoom);
    EXPECT_EQ(buttonTitle(ConnectionId::Zoom), before);
}

// A start with the lights found disables the light list, Identify and Connect of every page whose
// connection is off: the hub's and Zoom's too, though their switch alone leaves the two buttons alone.
TEST_F(MainWindowTabsTest, LightsFoundDisableEveryControlOfAConnectionThatIsOff) {
    select({ConnectionId::Teams, ConnectionId::Zoom, ConnectionId::Dexa});
    settings->store(PlainKey::TeamsEnabled, "Yes");
    settings->store(PlainKey::ZoomEnabled, "No");
    settings->store(PlainKey::DEXAEnabled, "No");
    plugLights({"TEAMS,ZOOM,DEXA"});
    launch();
    for (auto [id, on] : {std::pair{ConnectionId::Teams, true}, std::pair{ConnectionId::Zoom, false},
                          std::pair{ConnectionId::Dexa, false}, std::pair{ConnectionId::IVES, false}}) {
        SCOPED_TRACE(connectionInfo(id).code);
        const PageState& s = tabs->page(id).state();
        EXPECT_EQ(s.lightListEnabled, on);
        EXPECT_EQ(s.identifyEnabled, on);
        EXPECT_EQ(s.connectEnabled, on);
    }
}

// The ways a connection that is off comes on again, each with the way it went off.
enum class SwitchOn { ActiveBox, ConnectionsOk, ManualOff };

struct SwitchOnCase {
    ConnectionId id;
    SwitchOn way;
};

std::string caseName(const SwitchOnCase& c) {
    static constexpr const char* kWays[] = {"ActiveBox", "ConnectionsOk", "ManualOff"};
    return std::string(connectionInfo(c.id).code) + "_" + kWays[static_cast<int>(c.way)];
}
std::string switchOnCaseName(const ::testing::TestParamInfo<SwitchOnCase>& info) {
    return caseName(info.param);
}
void PrintTo(const SwitchOnCase& c, std::ostream* out) { *out << caseName(c); }

class MainWindowTabsSwitchOnTest : public MainWindowTabsTest,
                                   public ::testing::WithParamInterface<SwitchOnCase> {
protected:
    // Launches with the connection on and one light of its own; the manual connection is there,
    // off, for the way that switches it on and off again.
    void launchWithConnectionOn() {
        const ConnectionId id = GetParam().id;
        withConnectionsWindow = true;
        if (id == ConnectionId::Manual) {
            select({id});
        } else {
            select({id, ConnectionId::Manual});
            settings->store(PlainKey::ManualEnabled, "No");
        }
        settings->store(connectionInfo(id).enabledKey, "Yes");
        plugLights({connectionInfo(id).code.data()});
        launch();
    }
    void switchOff() {
        if (GetParam().way == SwitchOn::ManualOff)
            clickActive(ConnectionId::Manual);  // takes every other connection off
        else
            clickActive(GetParam().id);
        loop->runPending();
        ASSERT_FALSE(ui->connections().connection(GetParam().id).bAppConnectionEnabled());
    }
    void switchOn() {
        switch (GetParam().way) {
            case SwitchOn::ActiveBox:
                clickActive(GetParam().id);
                break;
            case SwitchOn::ConnectionsOk:
                wiring->menuitemConnections_Clicked();
                QTest::mouseClick(wiring->window().buttonOk(), Qt::LeftButton);
                break;
            case SwitchOn::ManualOff:
                clickActive(ConnectionId::Manual);  // gives the others back
                break;
        }
        loop->runPending();
        ASSERT_TRUE(ui->connections().connection(GetParam().id).bAppConnectionEnabled());
    }
    void clickActive(ConnectionId id) { tabs->pageWidget(id).activeBox()->click(); }
    // The light list, Identify and Connect as the page's widget shows them.
    std::vector<bool> controls() {
        ConnectionSettingsPage& page = tabs->pageWidget(GetParam().id);
        return {page.lightList()->isEnabled(), page.identifyButton()->isEnabled(),
                page.connectButton()->isEnabled()};
    }
};

// Lights found while a connection is off take its page's controls; switching it on, in any way,
// gives back what a plain switch-on gives.
TEST_P(MainWindowTabsSwitchOnTest, SwitchingOnAfterLightsWereFoundGivesThePageItsControlsBack) {
    launchWithConnectionOn();
    ASSERT_NO_FATAL_FAILURE(switchOff());
    ASSERT_NO_FATAL_FAILURE(switchOn());
    const std::vector<bool> plain = controls();
    EXPECT_THAT(plain, ElementsAre(true, true, true)) << "after a plain switch-on";

    ASSERT_NO_FATAL_FAILURE(switchOff());
    ui->menuitemResetDevices_Clicked();
    loop->runPending();
    ASSERT_THAT(controls(), ElementsAre(false, false, false)) << "lights found while off";
    ASSERT_NO_FATAL_FAILURE(switchOn());
    EXPECT_EQ(controls(), plain) << "light list, Identify, Connect after lights were found while off";
}

INSTANTIATE_TEST_SUITE_P(EveryPageEveryWay, MainWindowTabsSwitchOnTest,
                         ::testing::Values(SwitchOnCase{ConnectionId::Teams, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Teams, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::Teams, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::Sfb, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Sfb, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::Sfb, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::Cjab, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Cjab, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::Cjab, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::IVES, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::IVES, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::IVES, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::Dexa, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Dexa, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::Dexa, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::Zoom, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Zoom, SwitchOn::ConnectionsOk},
                                           SwitchOnCase{ConnectionId::Zoom, SwitchOn::ManualOff},
                                           SwitchOnCase{ConnectionId::Manual, SwitchOn::ActiveBox},
                                           SwitchOnCase{ConnectionId::Manual, SwitchOn::ConnectionsOk}),
                         switchOnCaseName);

TEST_F(MainWindowTabsTest, RestoreConnectionsClearsTheActiveBoxOfAConnectionNotSelected) {
    select({ConnectionId::Teams});
    settings->store(PlainKey::TeamsEnabled, "Yes");
    settings->store(PlainKey::CiscoJabberEnabled, "Yes");
    plugLights({"TEAMS"});
    launch();
    EXPECT_TRUE(tabs->pageWidget(ConnectionId::Teams).activeBox()->isChecked());
    EXPECT_TRUE(ui->connections().teams().bAppConnectionEnabled());
    EXPECT_FALSE(tabs->pageWidget(ConnectionId::Cjab).activeBox()->isChecked());
    EXPECT_FALSE(ui->connections().cjab().bAppConnectionEnabled());
}

}  // namespace
