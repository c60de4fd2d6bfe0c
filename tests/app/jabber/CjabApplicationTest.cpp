// The Cisco Jabber page inside the composed application: the main window controller, its
// connections' wiring, the page wiring and the Active boxes of the Cisco Jabber and manual pages,
// over the Qt main loop with a simulated light, the page hosted by the real web helper of this
// build, started and quit through the application delegate.
#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <sstream>

#include "CjabPageFixture.h"
#include "app/KelsaAppDelegate.h"
#include "app/OrventConnectMainUi.h"
#include "app/SignalcastApplication.h"
#include "app/wiring/ConnectionsWiring.h"
#include "connections/page/ConnectionPageLogic.h"
#include "connections/window/ConnectionSelection.h"
#include "connections/window/ConnectionsWindowLogic.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/SettingsKey.h"
#include "core/VirtualClock.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/FakePowerMonitor.h"

using namespace std::chrono_literals;

namespace {

// Longer than the page is kept after a switch-off.
constexpr std::chrono::milliseconds kSlowSignOut = 2 * CjabPageWiring::kPageDropDelay;

// The page's three functions, and report(), which sends a report as the page does (its query, such
// as "jabberpresence=dnd;null"); its sign-out keeps the page busy for kSlowSignOut.
std::string ScriptedPage() {
    return R"(<!DOCTYPE html><html><head><script>
var calls = [];
function InitializeCredentials(u, p, d, url) { calls.push("InitializeCredentials"); }
function ConnectToServer() { calls.push("ConnectToServer"); }
function DisconnectFromServer() {
    calls.push("DisconnectFromServer");
    for (var end = Date.now() + )" +
           std::to_string(kSlowSignOut.count()) + R"(; Date.now() < end;) {}
}
function report(query) { location.href = "https://signalcast.invalid/jabber?" + query; }
</script></head><body></body></html>)";
}

const SignInTexts kSignIn{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"};

class CjabInTheApplication : public ::testing::Test {
protected:
    CjabInTheApplication() {
        const auto pageFile = folder.path() / OrventConnectMainUi::kJabberPage.substr(1);
        std::filesystem::create_directories(pageFile.parent_path());
        std::ofstream(pageFile) << ScriptedPage();
        settings.Settings_WriteDefaultValues(localizer);
        settings.StoreSettings_ApplicationRunningFirstTime("No");
        settings.StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
        settings.store(PlainKey::CiscoJabberSelected, "Yes");
        settings.store(PlainKey::ApplicationDevice0, "MANUAL");
        light = sim->plugType(DeviceTypeCode(4));
    }
    ~CjabInTheApplication() override {
        delegate.reset();
        pages.clear();
        cjabPage.reset();  // before the connect requests it uses
        connections.reset();
        InstallOrventConnectMainUi(nullptr);
        ui.reset();
        lightClock->releaseAll();
        InstallLightControlLibrary(nullptr);
    }

    // Starts as the program does, with Cisco Jabber on or off and signed in at the last quit or not.
    void launch(bool cjabOn, bool signedInLastTime) {
        settings.store(PlainKey::CiscoJabberEnabled, cjabOn ? "Yes" : "No");
        settings.store(PlainKey::CjabConnectionTriedLastTime, signedInLastTime ? "Yes" : "No");
        ASSERT_TRUE(manager.SetCjabCredentials(kSignIn.domain, kSignIn.userName, kSignIn.password,
                                               kSignIn.httpBindingUrl));
        MainUiHooks hooks;
        ConnectionsWiring::addHooks(hooks, connections);
        CjabPageWiring::addHooks(hooks, cjabPage);
        ui = std::make_unique<OrventConnectMainUi>(
            OrventConnectMainUi::World{settings,
                                       localizer,
                                       manager,
                                       loop,
                                       *lightClock,
                                       systemLog,
                                       folder.path(),
                                       nullptr,
                                       {},
                                       LightWorker::Handoff::WaitUntilDone},
            hooks);
        InstallOrventConnectMainUi(ui.get());
        // The real web engine on a loaded machine may take longer than the product's bounds.
        cjab().setPageBounds({kPatience, kPatience, kPatience});
        connections = std::make_unique<ConnectionsWiring>(
            ConnectionsWiring::World{*ui, manager, loop, alerts, KeyAsText, {}, {}, {}, {}});
        cjabPage = std::make_unique<CjabPageWiring>(CjabPageWiring::World{
            cjab(), manager, connections->requests(), loop, alerts, systemLog, nullptr,
            [this](QObject* parent, const CjabPageHost::Callbacks& callbacks) -> CjabPageHost* {
                ++pagesMade;
                auto* page = new CjabHelperPage(helper, parent, callbacks);
                // The test runs no event loop of its own: one that runs while the page goes is a
                // wait of the page. Told at once: the wait returns into a page that is gone.
                QObject::connect(page, &QObject::destroyed, [this] {
                    ++pagesGone;
                    if (QThread::currentThread()->loopLevel() > 0)
                        ADD_FAILURE() << "the page went inside its own wait";
                });
                return page;
            }});
        for (ConnectionId id : {ConnectionId::Cjab, ConnectionId::Manual})
            pages.emplace(id, std::make_unique<ConnectionPageLogic>(
                                  id, ConnectionPageLogic::Services{ui->connections(), manager, *ui,
                                                                    *lightClock, loop, alerts, KeyAsText}));
        delegate = std::make_unique<KelsaAppDelegate>(power, sharedDebugLog(), ControllerHooks(*ui), out);
        delegate->applicationDidFinishLaunching();
    }

    CjabApp& cjab() { return ui->connections().cjab(); }
    ConnectionPageLogic& page(ConnectionId id) { return *pages.at(id); }

    // Whether the page, made or loaded again as needed, has finished loading.
    bool pageLoads() {
        auto loaded = std::make_shared<std::optional<bool>>();
        cjabPage->whenPageLoaded([loaded](bool ok) { *loaded = ok; });
        return PumpUntil([&] { return loaded->has_value(); }) && **loaded;
    }

    int signInCalls() {
        return probe.eval("calls.filter(function (c) { return c === 'ConnectToServer'; }).length").toInt();
    }

    // Before the launch: the light carries Cisco Jabber alone, purple for DoNotDisturb and green for
    // Online.
    void lightCarriesCjab() {
        settings.store(PlainKey::ApplicationDevice0, "CJAB");
        for (GridStatus status : {GridStatus::DND, GridStatus::Available})
            settings.store(*Key::grid(GridConnection::Cjab, status, GridAttribute::Enabled, 0), "Yes");
    }

    // The page reports a presence and the connection shows it.
    bool pageReports(const std::string& query, const std::string& status) {
        probe.eval(QString::fromStdString("report('" + query + "')"));
        return PumpUntil([&] { return cjab().cjabCurrentStatus() == status; });
    }

    TempFolder folder;
    QtMainLoop loop;
    std::shared_ptr<VirtualClock> libraryClock = std::make_shared<VirtualClock>();
    std::shared_ptr<VirtualClock> lightClock = std::make_shared<VirtualClock>();
    std::shared_ptr<hid::sim::SimBackend> sim = std::make_shared<hid::sim::SimBackend>(loop, *lightClock);
    std::shared_ptr<LightControlLibrary> library =
        InstallLightControlPlatform(sim, libraryClock, std::shared_ptr<MainLoop>(&loop, [](MainLoop*) {}));
    ConfigurationSettings settings{folder.path() / "settings.json"};
    ManageConnections manager{settings};
    Localizer localizer;
    RecordingSystemLog systemLog;
    RecordingAlerts alerts{&loop};
    FakePowerMonitor power;
    std::ostringstream out;
    WebHelper helper{SIGNALCAST_WEB_HELPER};
    HelperPageProbe probe{helper};
    std::unique_ptr<OrventConnectMainUi> ui;
    std::unique_ptr<ConnectionsWiring> connections;
    std::unique_ptr<CjabPageWiring> cjabPage;
    std::map<ConnectionId, std::unique_ptr<ConnectionPageLogic>> pages;
    std::unique_ptr<KelsaAppDelegate> delegate;
    std::string light;
    int pagesMade = 0;
    int pagesGone = 0;
};

enum class Made { AtStartUp, AtSwitchOn };
enum class Lost { Renderer, Helper };
enum class SwitchedOn { Never, ActiveBoxOffAndOn, ManualModeOnAndOff, ConnectionsOk };

struct LostPageRow {
    Made made;
    Lost lost;
    SwitchedOn way;
};

std::string RowName(const ::testing::TestParamInfo<LostPageRow>& info) {
    const LostPageRow& row = info.param;
    std::string name = row.made == Made::AtStartUp ? "MadeAtStartUp" : "MadeAtSwitchOn";
    name += row.lost == Lost::Renderer ? "_RendererKilled_" : "_HelperKilled_";
    switch (row.way) {
        case SwitchedOn::Never:
            return name + "NotSwitchedOffAndOn";
        case SwitchedOn::ActiveBoxOffAndOn:
            return name + "ActiveBoxOffAndOn";
        case SwitchedOn::ManualModeOnAndOff:
            return name + "ManualModeOnAndOff";
        case SwitchedOn::ConnectionsOk:
            return name + "ConnectionsOk";
    }
    return name;
}

void PrintTo(const LostPageRow& row, std::ostream* out) {
    *out << RowName(::testing::TestParamInfo<LostPageRow>(row, 0));
}

class CjabLostPage : public CjabInTheApplication, public ::testing::WithParamInterface<LostPageRow> {};

// A signed-in page that is lost takes its session with it, as a sign-out does: the status it
// reported goes "Offline" and the light dark, with one alert of the loss. A switch-on afterwards
// loads it again in the place it had, still signed out; only the user's Connect signs it in, and
// its next presence is shown again.
TEST_P(CjabLostPage, ItsSessionEndsAsAtASignOutUntilTheUsersConnect) {
    const LostPageRow row = GetParam();
    lightCarriesCjab();
    if (row.made == Made::AtStartUp) {
        launch(true, true);
        ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); })) << "no sign-in at start-up";
    } else {
        launch(false, false);
        page(ConnectionId::Cjab).clickActive(true);
        ASSERT_TRUE(pageLoads());
        connections->requests().buttonConnect_Clicked(ConnectionId::Cjab, kSignIn);
        ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); })) << "no sign-in by Connect";
    }
    ASSERT_EQ(pagesMade, 1);
    ASSERT_EQ(signInCalls(), 1);
    ASSERT_TRUE(alerts.shown().empty()) << alerts.messages().front();
    ASSERT_TRUE(pageReports("jabberpresence=dnd;null", "DoNotDisturb"));
    ASSERT_TRUE(cjab().bCjabStatusBusy());
    ASSERT_TRUE(sim->show(light).on);
    ASSERT_GT(sim->show(light).blue, 0) << "the light is not purple";

    if (row.lost == Lost::Renderer) {
        ASSERT_TRUE(probe.killRenderer()) << "no renderer, or it ended before the kill";
    } else {
        ASSERT_TRUE(probe.killHelper());
    }
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }));
    const auto expectSignedOut = [&](const char* when) {
        EXPECT_EQ(cjab().cjabCurrentStatus(), "Offline") << when;
        EXPECT_FALSE(cjab().bCjabStatusBusy()) << when;
        EXPECT_FALSE(sim->show(light).on) << when;
        EXPECT_FALSE(manager.bCjabConnectedNow()) << when;
        EXPECT_TRUE(connections->logic().pane().connectEnabled) << when;
        EXPECT_FALSE(connections->logic().pane().cancelEnabled) << when;
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"}) << when;
    };
    expectSignedOut("after the loss");

    switch (row.way) {
        case SwitchedOn::Never:
            break;
        case SwitchedOn::ActiveBoxOffAndOn:
            page(ConnectionId::Cjab).clickActive(false);
            page(ConnectionId::Cjab).clickActive(true);
            break;
        case SwitchedOn::ManualModeOnAndOff:
            page(ConnectionId::Manual).clickActive(true);
            page(ConnectionId::Manual).clickActive(false);
            break;
        case SwitchedOn::ConnectionsOk:
            // OK switches on every checked connection, also one that is on.
            connections->selection().UpdateApplicationConnectionCheckStates();
            connections->selection().ApplyConfiguredConnectionSettings();
            break;
    }
    ASSERT_TRUE(cjab().bAppConnectionEnabled());
    if (row.way != SwitchedOn::Never) {
        ASSERT_TRUE(pageLoads());
        // Whatever the load set off has ended.
        ASSERT_TRUE(PumpUntil([&] { return !cjab().isConnectionPassRunning(); }));
        EXPECT_EQ(signInCalls(), 0) << "the reloaded page was signed in";
        EXPECT_EQ(pagesMade, 1);
        expectSignedOut("after the switch-on");
    }

    // The way back: the user's Connect signs the page (loaded again now, if not yet) in, and the
    // presence it reports is shown.
    connections->requests().buttonConnect_Clicked(ConnectionId::Cjab, kSignIn);
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }))
        << "no sign-in by Connect after the loss";
    EXPECT_EQ(signInCalls(), 1);
    EXPECT_EQ(pagesMade, 1);
    ASSERT_TRUE(pageReports("jabberpresence=available;null", "Online"));
    EXPECT_FALSE(cjab().bCjabStatusBusy());
    EXPECT_TRUE(sim->show(light).on);
    EXPECT_GT(sim->show(light).green, 0);
    EXPECT_EQ(sim->show(light).blue, 0) << "the light is still purple";
    EXPECT_EQ(alerts.shown().size(), 1u);
}

std::vector<LostPageRow> AllRows() {
    std::vector<LostPageRow> rows;
    for (Made made : {Made::AtStartUp, Made::AtSwitchOn})
        for (Lost lost : {Lost::Renderer, Lost::Helper})
            for (SwitchedOn way : {SwitchedOn::Never, SwitchedOn::ActiveBoxOffAndOn,
                                   SwitchedOn::ManualModeOnAndOff, SwitchedOn::ConnectionsOk})
                rows.push_back({made, lost, way});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, CjabLostPage, ::testing::ValuesIn(AllRows()), RowName);

// Manual mode switches Cisco Jabber off just before the quit: the page, holding no session, is due
// to go while the quit still waits for its slow sign-out. It goes once that wait has returned, and
// the quit ends with the light dark.
TEST_F(CjabInTheApplication, AQuitWhileThePageIsDueToGoWaitsForItsSignOutAndEnds) {
    launch(true, false);
    ASSERT_TRUE(pageLoads());
    page(ConnectionId::Manual).clickActive(true);
    ASSERT_FALSE(cjab().bAppConnectionEnabled());
    ASSERT_TRUE(sim->show(light).on) << "the manual connection lights the light";

    delegate->applicationWillTerminate();
    EXPECT_EQ(pagesGone, 1) << "the page stays after the quit's sign-out";
    EXPECT_EQ(out.str(), "Kelsa: App quits\n");
    EXPECT_FALSE(sim->show(light).on);
}

}  // namespace
