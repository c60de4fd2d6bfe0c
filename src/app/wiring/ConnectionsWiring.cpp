/*
 * Builds the Connections window's pieces in dependency order: the requests, then the selection and
 * logic over them, then the timers. One dispatcher stands as the ConnectOperations of both the
 * requests and the timers, and holds a service entry for each connection. The Skype for Business
 * service is made here and registered both as a dispatcher entry and as that connection's hooks;
 * the Cisco Jabber entry is set here too. The window widget is built lazily, and teardown removes
 * hooks and stops the timers and the Dexa link before the members go.
 */
#include "app/wiring/ConnectionsWiring.h"

#include "app/OrventConnectMainUi.h"
#include "connections/cjab/CjabConnectOperations.h"
#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/set/ConnectionSet.h"
#include "connections/sfb/SfbService.h"
#include "connections/window/ConnectDispatcher.h"
#include "connections/window/ConnectionSelection.h"
#include "connections/window/ConnectionsWindowLogic.h"
#include "core/Alerts.h"
#include "core/DebugLog.h"
#include "services/webservices/KelsaHttp.h"
#include "ui/BringToFront.h"
#include "ui/ConnectionsWindow.h"

namespace {

// Logs that a World callback was left empty; the caller then does nothing more.
void Missing(std::string_view what) {
    sharedDebugLog().WriteToLogFile("ConnectionsWiring: nothing provides " + std::string(what) + " yet");
}

}  // namespace

// operations_ starts as the dispatcher itself, which works because dispatcher_ is declared, and so
// initialised, before it.
ConnectionsWiring::ConnectionsWiring(World world)
    : world_(std::move(world)), dispatcher_(std::make_shared<ConnectDispatcher>()), operations_(dispatcher_) {
    // An empty Localize falls back to KeyAsText, so later uses need no check.
    if (!world_.localize) world_.localize = KeyAsText;
    requests_ =
        std::make_unique<ConnectRequests>(world_.manager, world_.loop, world_.alerts, world_.localize);
    selection_ = std::make_unique<ConnectionSelection>(world_.manager, world_.controller.connections(), *this,
                                                       *requests_, world_.localize);
    logic_ =
        std::make_unique<ConnectionsWindowLogic>(world_.manager, *requests_, *selection_, world_.localize);
    timers_ = std::make_unique<ConnectionTimers>(world_.loop, world_.manager, world_.controller.connections(),
                                                 *selection_);
    timers_->setNamePlateTextUpdater([this] {
        if (world_.updateNamePlateText) {
            world_.updateNamePlateText();
        } else {
            Missing("the nameplate text");
        }
    });
    // The lambda reads timers_ only when it runs, after timers_ exists; the destructor clears it
    // first.
    requests_->setTeamsTokenTimerStop([this] { timers_->stoptimerTeamsRefreshAccessToken(); });
    // Hands the dispatcher to the requests and the timers, which had to exist before it could be
    // set on them.
    setOperations(operations_);
    // Skype for Business: its sign-in service fills the Sfb entry and the connection's hooks.
    sfbService_ = SfbService::create({world_.controller.connections().sfb(), world_.manager, *requests_,
                                      world_.loop, world_.alerts, world_.localize, sharedKelsaHttp(),
                                      *timers_, world_.controller.settings()});
    sfbService_->onInitializeVariables();
    world_.controller.connections().sfb().setServiceHooks(sfbService_);
    dispatcher_->setEntry(ConnectionId::Sfb, sfbService_);
    dispatcher_->setEntry(ConnectionId::Cjab,
                          std::make_shared<CjabConnectOperations>(world_.controller.connections().cjab()));
}

ConnectionsWiring::~ConnectionsWiring() {
    // Cleared first, so nothing reaches timers_ through requests_ while the rest goes down.
    requests_->setTeamsTokenTimerStop({});
    timers_->StopTimers();
    requests_->DisconnectDexaServer();
    // Quit: a running Skype for Business attempt is stopped and joined before the pieces go.
    dispatcher_->setEntry(ConnectionId::Sfb, nullptr);
    world_.controller.connections().sfb().setServiceHooks(nullptr);
    sfbService_.reset();
    // The widget shows the logic: it goes first.
    window_.reset();
}

void ConnectionsWiring::setOperations(std::shared_ptr<ConnectOperations> operations) {
    // A null argument gets a fresh default ConnectOperations, so operations_ is never null after
    // this.
    if (!operations) operations = std::make_shared<ConnectOperations>();
    operations_ = operations;
    requests_->setOperations(operations);
    timers_->setOperations(std::move(operations));
}

void ConnectionsWiring::addHooks(MainUiHooks& hooks, const std::unique_ptr<ConnectionsWiring>& at) {
    // with turns a captureless lambda, decayed to a function pointer, into an entry that checks at
    // on each call; at is held by reference, so that unique_ptr must outlive the hooks.
    const auto with = [&at](void (*fn)(ConnectionsWiring&)) {
        return [&at, fn] {
            if (at) fn(*at);
        };
    };
    hooks.closeConnectionsWindow = with([](ConnectionsWiring& w) { w.closeConnectionsWindow(); });
    hooks.bringConnectionsWindowToFront = with([](ConnectionsWiring& w) { w.bringToFront(); });
    hooks.initializeConnectionsWindow = with([](ConnectionsWiring& w) { w.logic().SelectFirstRow(); });
    hooks.applyConfiguredConnectionSettings =
        with([](ConnectionsWiring& w) { w.selection().ApplyConfiguredConnectionSettings(); });
    hooks.enableIVESAccess = with([](ConnectionsWiring& w) { w.requests().enableIVESAccess(); });
    hooks.connectSfbIfRequired =
        with([](ConnectionsWiring& w) { w.requests().ConnectToSfbServerIfRequired(); });
    hooks.connectTeamsIfRequired =
        with([](ConnectionsWiring& w) { w.requests().ConnectToTeamsServerIfRequired(); });
    hooks.connectDexaServerAndListen =
        with([](ConnectionsWiring& w) { w.requests().ConnectToDexaServerAndListen(); });
    // The controller's own 5 s timer runs the tick, so there is exactly one.
    hooks.priorityTick = with([](ConnectionsWiring& w) { w.timers().timerMonitorHighPriorityApp_Tick(); });
    hooks.disconnectFromServers = with([](ConnectionsWiring& w) { w.disconnectFromServers(); });
    hooks.exitDexaServer = with([](ConnectionsWiring& w) { w.requests().DisconnectDexaServer(); });
    hooks.stopServiceTimers = with([](ConnectionsWiring& w) { w.timers().StopTimers(); });
}

void ConnectionsWiring::disconnectFromServers() {
    // The connections' own disconnects: the tried-last-time words stay, so the next start
    // connects again what was connected at quit.
    for (ConnectionId id : {ConnectionId::Sfb, ConnectionId::Teams, ConnectionId::Cjab})
        operations_->disconnectFromServerAtQuit(id);
}

void ConnectionsWiring::menuitemConnections_Clicked() {
    // A count of zero or below shows the alert, whose result is discarded, and the window is
    // neither built nor shown.
    if (nNumberOfDevices() <= 0) {
        (void)world_.alerts.display("Signalcast", world_.localize("mainUI-nodevicesTessaro"));
        return;
    }
    logic_->OpenFromMenu();
    bringToFront();
}

ConnectionsWindow& ConnectionsWiring::window() {
    // Built on first use, so the widget exists only once something asks for it; its object name is
    // set once here.
    if (!window_) {
        window_ = std::make_unique<ConnectionsWindow>(*logic_);
        window_->setObjectName(QStringLiteral("manageConnections"));
    }
    return *window_;
}

void ConnectionsWiring::bringToFront() {
    ConnectionsWindow& shown = window();
    shown.showState();
    BringToFront(shown);
}

std::optional<std::string> ConnectionsWiring::sfbFullUserName() const {
    // Empty when no service exists, as after the destructor has reset it.
    return sfbService_ ? sfbService_->sfbFullUserName() : std::nullopt;
}

std::int32_t ConnectionsWiring::nNumberOfDevices() const { return world_.controller.nNumberOfDevices(); }

void ConnectionsWiring::RefreshTabs() {
    // Each host method from here on forwards to its World callback, or writes one debug-log line
    // when that callback is empty.
    if (world_.refreshTabs) {
        world_.refreshTabs();
    } else {
        Missing("RefreshTabs");
    }
}

void ConnectionsWiring::ApplyAllDevicesTo(ConnectionId id) {
    if (world_.applyAllDevicesTo) {
        world_.applyAllDevicesTo(id);
    } else {
        Missing("ApplyAllDevicesTo");
    }
}

void ConnectionsWiring::UpdateConnectButton() {
    if (world_.updateConnectButtons) {
        world_.updateConnectButtons();
    } else {
        Missing("UpdateConnectButton");
    }
}

void ConnectionsWiring::closeConnectionsWindow() {
    // Never builds the window just to hide it.
    if (window_) window_->hide();
}
