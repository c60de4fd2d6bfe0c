/*
 * Keeps one page logic and one empty tab container per connection, and puts the containers into
 * the shared QTabWidget in the order of the checked rows of the Connections list. A page's
 * settings widget is built only when its tab is first shown or asked for. Every tab change goes
 * through onCurrentChanged, which refuses a user's change while no light is present and returns to
 * shownTab_; changingTabs_ marks changes made from code so they skip that check. The controller
 * reaches all of this through the hooks from provideHooks.
 */
#include "app/MainWindowTabs.h"

#include <QCheckBox>
#include <QPalette>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/MainUiHooks.h"
#include "app/OrventConnectMainUi.h"
#include "connections/core/ManageConnections.h"
#include "connections/core/PresenceSource.h"
#include "connections/page/ConnectionCodeList.h"
#include "connections/set/ConnectionSet.h"
#include "core/DebugLog.h"
#include "core/SharedLocks.h"
#include "devices/OrventDevices.h"
#include "ui/ConnectionSettingsPage.h"

// Each connection gets its logic and a container whose zero-margin vertical layout later receives
// the settings widget.
MainWindowTabs::MainWindowTabs(QTabWidget& tabView, World world)
    : tabView_(tabView), world_(std::move(world)) {
    for (ConnectionId id : kMainUiConnectionOrder) {
        Page& p = pages_[connectionIndex(id)];
        p.logic = std::make_unique<ConnectionPageLogic>(
            id,
            ConnectionPageLogic::Services{world_.controller.connections(), world_.manager, world_.controller,
                                          world_.clock, world_.loop, world_.alerts, world_.localize});
        p.tab = std::make_unique<QWidget>();
        new QVBoxLayout(p.tab.get());
        p.tab->layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Seeds the tab to return to with whatever the view shows before any change is watched.
    shownTab_ = tabView_.currentIndex();
    connect(&tabView_, &QTabWidget::currentChanged, this, [this](int index) { onCurrentChanged(index); });
}

MainWindowTabs::~MainWindowTabs() {
    // The pages leave the tab view before they go; the logic outlives its widget.
    changingTabs_ = true;
    // With the signal cut and changingTabs_ set, removing tabs below cannot run onCurrentChanged,
    // which would build widgets during teardown.
    disconnect(&tabView_, nullptr, this, nullptr);
    for (Page& p : pages_) {
        const int at = tabView_.indexOf(p.tab.get());
        // removeTab does not delete the widget; the unique_ptr deletes the container, and the
        // settings widget with it as its child.
        if (at >= 0) tabView_.removeTab(at);
        p.widget = nullptr;
        p.tab.reset();
    }
    // The logic goes only after every widget is gone, since the widgets were built on a reference
    // to it.
    for (Page& p : pages_) p.logic.reset();
}

void MainWindowTabs::provideHooks(MainUiHooks& hooks, MainWindowTabs* const& self) {
    // The lambdas capture the pointer variable by reference, not its value: a later assignment or
    // clearing of self is seen, and that variable must outlive the hooks.
    hooks.preparePages = [&self] {
        if (self) self->preparePages();
    };
    hooks.updatePage = [&self](ConnectionId id) {
        if (self) self->updatePage(id);
    };
    hooks.refreshTabs = [&self] {
        if (self) self->RefreshTabs();
    };
    hooks.updateConnectButtons = [&self] {
        if (self) self->UpdateConnectButton();
    };
    // The names passed in are not used; the page refills its list from its own logic.
    hooks.fillPageLightList = [&self](ConnectionId id, const std::vector<std::string>&) {
        if (self) self->fillPageLightList(id);
    };
    hooks.connectPageLight = [&self](ConnectionId id, int slot) {
        if (self) self->connectPageLight(id, slot);
    };
    hooks.applyAllDevicesTo = [&self](ConnectionId id) {
        if (self) self->ApplyAllDevicesTo(id);
    };
}

std::string MainWindowTabs::tabLabel(ConnectionId id) const {
    const ConnectionInfo& info = connectionInfo(id);
    // A localised display name is looked up through world_.localize; otherwise the name is used as
    // written.
    return info.displayNameLocalised ? world_.localize(info.displayName) : std::string(info.displayName);
}

std::vector<std::string> MainWindowTabs::tabLabels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < tabView_.count(); ++i) labels.push_back(tabView_.tabText(i).toStdString());
    return labels;
}

// ---------------------------------------------------------------- pages

ConnectionSettingsPage& MainWindowTabs::pageWidget(ConnectionId id) {
    Page& p = pages_[connectionIndex(id)];
    if (!p.widget) {
        p.widget = new ConnectionSettingsPage(*p.logic, p.tab.get());
        // The widget's object name is the connection's code.
        p.widget->setObjectName(QString::fromUtf8(connectionInfo(id).code.data(),
                                                  static_cast<qsizetype>(connectionInfo(id).code.size())));
        p.tab->layout()->addWidget(p.widget);
        // A child made after its parent was shown stays hidden until told.
        p.widget->show();
        // A page built after preparePages ran gets the same preparation at once.
        if (pagesPrepared_) preparePage(id);
    }
    return *p.widget;
}

void MainWindowTabs::buildShownPage() {
    // With no tabs there is no current widget and nothing is built.
    QWidget* shown = tabView_.currentWidget();
    if (!shown) return;
    for (ConnectionId id : kMainUiConnectionOrder)
        if (pages_[connectionIndex(id)].tab.get() == shown) (void)pageWidget(id);
}

void MainWindowTabs::preparePages() {
    pagesPrepared_ = true;
    for (ConnectionId id : kMainUiConnectionOrder)
        if (pages_[connectionIndex(id)].widget) preparePage(id);
}

void MainWindowTabs::preparePage(ConnectionId id) {
    // Only the Skype for Business page is changed: its Active box gets a fixed text colour.
    if (id != ConnectionId::Sfb) return;
    ConnectionSettingsPage& widget = *pages_[connectionIndex(id)].widget;
    QCheckBox* active = widget.activeBox();
    QPalette palette = active->palette();
    palette.setColor(QPalette::WindowText, QColor(66, 67, 68));
    active->setPalette(palette);
}

void MainWindowTabs::updatePage(ConnectionId id) { page(id).UpdateUi(); }

void MainWindowTabs::fillPageLightList(ConnectionId id) {
    ConnectionPageLogic& logic = page(id);
    logic.refreshLights();
    // An empty list leaves the page without a chosen light.
    if (!logic.state().lights.empty()) logic.chooseLight(0);
}

void MainWindowTabs::connectPageLight(ConnectionId id, int slot) {
    ConnectionPageLogic& logic = page(id);
    // A slot the page's list does not have does nothing, e.g. slot 3 while the page lists two
    // lights.
    if (slot < 0 || slot >= static_cast<int>(logic.state().lights.size())) return;
    logic.chooseLight(slot);
    logic.clickConnect();
}

// ---------------------------------------------------------------- tabs

void MainWindowTabs::RefreshTabs() {
    // With no light present the tab set stays as it is.
    if (world_.controller.nNumberOfDevices() < 1) return;
    // Removing and adding tabs emits currentChanged; this flag makes onCurrentChanged skip the
    // checks for those changes.
    changingTabs_ = true;
    for (ConnectionId id : kMainUiConnectionOrder) {
        const int at = tabView_.indexOf(pages_[connectionIndex(id)].tab.get());
        if (at >= 0) tabView_.removeTab(at);
    }
    // The Connections list's checked rows, top to bottom, are the priority order. Each row's
    // connection is the one the list shows there: stored row numbers may repeat.
    for (int row = 0; row < world_.manager.nNumberOfConnections(); ++row) {
        if (!world_.manager.IsRowChecked(row)) continue;
        const std::optional<ConnectionId> id = world_.manager.connectionOnRow(row);
        QWidget* tab = id ? pages_[connectionIndex(*id)].tab.get() : nullptr;
        // A connection on a later row whose tab is already in the view is skipped, e.g. rows 0 and
        // 2 both showing Teams give one tab.
        if (!tab || tabView_.indexOf(tab) >= 0) continue;
        tabView_.addTab(tab, QString::fromStdString(tabLabel(*id)));
    }
    changingTabs_ = false;
    // The current tab may have changed while changes were ignored, so its page is built here and
    // it becomes the tab to return to.
    buildShownPage();
    shownTab_ = tabView_.currentIndex();
    UpdateConnectButton();
}

bool MainWindowTabs::IsTabAvailableOnTabView(ConnectionId id) const {
    const QString label = QString::fromStdString(tabLabel(id));
    // The match is by label text, not by the page's container.
    for (int i = 0; i < tabView_.count(); ++i)
        if (tabView_.tabText(i) == label) return true;
    return false;
}

bool MainWindowTabs::shouldSelectTab(int index) {
    // Every change is refused while no light is present; with one it is allowed even when no
    // connection's label matches.
    if (world_.controller.nNumberOfDevices() == 0) return false;
    const QString label = tabView_.tabText(index);
    for (ConnectionId id : kMainUiConnectionOrder) {
        if (QString::fromStdString(tabLabel(id)) != label) continue;
        ConnectionPageLogic& logic = page(id);
        const int last = world_.controller.nLastSelectedDeviceIndex();
        // The page's own list handler runs, not just the list's choice: otherwise the list would show
        // one light while the table, the editors and the Connect title still belong to another.
        // A remembered light that has since gone leaves the page's choice as it is.
        if (!logic.state().lights.empty() && last >= 0 &&
            last < static_cast<int>(logic.state().lights.size()) && last != logic.state().selectedLight)
            logic.chooseLight(last);
        break;
    }
    return true;
}

// The newly shown page is built before any check, so even a refused or code-driven change leaves a
// built page.
void MainWindowTabs::onCurrentChanged(int index) {
    buildShownPage();
    if (changingTabs_) return;
    // An index of -1 (no tabs) and the tab already shown are accepted without asking
    // shouldSelectTab.
    if (index < 0 || index == shownTab_ || shouldSelectTab(index)) {
        shownTab_ = index;
        return;
    }
    changingTabs_ = true;
    // Going back emits currentChanged again; with changingTabs_ set that call only builds the
    // page.
    tabView_.setCurrentIndex(shownTab_);
    changingTabs_ = false;
}

// ---------------------------------------------------------------- Connect buttons and lights

void MainWindowTabs::UpdateConnectButton() {
    for (ConnectionId id : kMainUiConnectionOrder) UpdateConnectButtonOn(id);
}

void MainWindowTabs::UpdateConnectButtonOn(ConnectionId id) {
    // Without a chosen light the button keeps its title.
    if (page(id).state().selectedLight < 0) return;
    page(id).UpdateConnectButton();
}

void MainWindowTabs::ApplyAllDevicesTo(ConnectionId id) {
    // The count is capped at kMaxLightSlots, and empty slots are skipped below.
    const int present = std::min<int>(world_.controller.nNumberOfDevices(), kMaxLightSlots);
    if (present < 1) return;
    PresenceSource& connection = world_.controller.connections().connection(id);
    for (int slot = 0; slot < present; ++slot) {
        OrventDevices* light = world_.controller.aoOrventDevices(slot);
        if (!light) continue;
        const std::string list = light->connectedApplication();
        const std::string edited = AddConnectionCode(list, connection.code());
        // A light already serving the connection keeps its list unchanged and is not written.
        if (edited != list) light->SetConnectedApplication(edited);
    }
    ConnectionPageLogic& logic = page(id);
    logic.EnableDeviceFunctionsForActivities();
    logic.RefreshActivityTable();
    world_.controller.SaveDeviceAppConfiguration();
    // A failed save is logged and the remaining steps still run.
    if (!connection.SaveConfigSettings())
        sharedDebugLog().WriteToLogFile("MainWindowTabs: the settings of " + std::string(connection.code()) +
                                        " were not saved");
    connection.UpdateKelsaForStatusForAllDevicesConfigured();
}
