#pragma once
#include <QObject>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "connections/core/ConnectionTable.h"
#include "connections/page/ConnectionPageLogic.h"

class Alerts;
class Clock;
class ConnectionSettingsPage;
class MainLoop;
class ManageConnections;
class OrventConnectMainUi;
class QTabWidget;
struct MainUiHooks;

// The tabs of the main window: one settings page per connection, of which the tab view shows the
// selected ones in priority order. It refuses a change of tab while no light is present, shows
// the light last chosen on any page on the page being opened, titles the pages' Connect buttons
// and gives every present light to a connection in one step.
//
// All seven pages exist for the whole run, also while their tab is not shown, so that a tab can
// be added again. Everything here belongs to the main thread.
class MainWindowTabs final : public QObject {
public:
    struct World {
        OrventConnectMainUi& controller;
        ManageConnections& manager;
        Clock& clock;  // the pages' pauses (tone preview, Identify)
        MainLoop& loop;
        Alerts& alerts;
        Localize localize = KeyAsText;
    };

    // The tab view outlives this object; the controller and everything in world outlive it too.
    MainWindowTabs(QTabWidget& tabView, World world);
    ~MainWindowTabs() override;
    MainWindowTabs(const MainWindowTabs&) = delete;
    MainWindowTabs& operator=(const MainWindowTabs&) = delete;

    // Fills the controller's hooks for the pages and tabs; the hooks reach this object through
    // `self`, which stays null until it is made and is cleared before it goes.
    static void provideHooks(MainUiHooks& hooks, MainWindowTabs* const& self);

    ConnectionPageLogic& page(ConnectionId id) { return *pages_[connectionIndex(id)].logic; }
    // The connection's page, built now if its tab was never shown.
    ConnectionSettingsPage& pageWidget(ConnectionId id);
    // The tab label of a connection: its display name.
    std::string tabLabel(ConnectionId id) const;
    // The labels of the tabs shown, left to right.
    std::vector<std::string> tabLabels() const;

    // The Skype for Business Active title colour (the status tables draw their own selection).
    void preparePages();
    // The connection's UpdateUi, after its settings were read.
    void updatePage(ConnectionId id);
    // A discovery refilled the light lists: every page shows the new lights and chooses the first.
    void fillPageLightList(ConnectionId id);
    // A new light goes to a selected connection: chosen in its page's list, then Connect.
    void connectPageLight(ConnectionId id, int slot);

    // Rebuilds the tab set from the selected connections in priority order; nothing while no
    // light is present.
    void RefreshTabs();
    bool IsTabAvailableOnTabView(ConnectionId id) const;
    // Whether the tab at `index` may be opened; when it may, its page shows the light last chosen.
    bool shouldSelectTab(int index);
    // The seven Connect buttons, in the main window's order.
    void UpdateConnectButton();
    void UpdateConnectButtonOn(ConnectionId id);
    // Every present light serves the connection (besides what it served); the connection's
    // editors go on, and its settings, the lights' lists and its look on the lights follow.
    void ApplyAllDevicesTo(ConnectionId id);

private:
    // A page's widgets are built when its tab is first shown (or the page is asked for); until
    // then the tab holds an empty frame and the logic keeps the page's state.
    struct Page {
        std::unique_ptr<ConnectionPageLogic> logic;
        std::unique_ptr<QWidget> tab;
        ConnectionSettingsPage* widget = nullptr;  // owned by `tab`
    };
    void onCurrentChanged(int index);
    void buildShownPage();
    void preparePage(ConnectionId id);

    QTabWidget& tabView_;
    World world_;
    std::array<Page, kConnectionCount> pages_;
    // The tab shown, to go back to when a change is refused; and whether the tab set is being
    // changed from code, which is no user's change.
    int shownTab_ = -1;
    bool changingTabs_ = false;
    // Pages built from now on get the start-up preparation at once.
    bool pagesPrepared_ = false;
};
