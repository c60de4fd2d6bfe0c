#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/MainUiHooks.h"
#include "connections/window/ConnectionsWindowHost.h"
#include "devices/LightVocabulary.h"

class Alerts;
class ConnectDispatcher;
class ConnectOperations;
class ConnectRequests;
class ConnectionSelection;
class ConnectionTimers;
class ConnectionsWindow;
class ConnectionsWindowLogic;
class MainLoop;
class ManageConnections;
class OrventConnectMainUi;
class SfbService;

// The Connections window of the running application with everything behind it: the connect
// requests, the meaning of the list's checks, the window's logic and widget (built hidden when first
// asked for), and the main window's priority tick and reconnect timers. It is the window's host towards the
// main window controller. Lives on the UI thread, from after the controller was made until before it goes.
class ConnectionsWiring final : public ConnectionsWindowHost {
public:
    struct World {
        OrventConnectMainUi& controller;
        ManageConnections& manager;
        MainLoop& loop;
        Alerts& alerts;
        Localize localize = KeyAsText;
        // What the main window offers for an applied selection; an empty one is skipped with a
        // debug-log line.
        MainUiHooks::Action refreshTabs;
        MainUiHooks::ForConnection applyAllDevicesTo;
        MainUiHooks::Action updateConnectButtons;
        // Sends the nameplate text to the name displays again.
        MainUiHooks::Action updateNamePlateText;
    };

    explicit ConnectionsWiring(World world);
    // Stops the timers and the headset hub's listener before the pieces go.
    ~ConnectionsWiring() override;
    ConnectionsWiring(const ConnectionsWiring&) = delete;
    ConnectionsWiring& operator=(const ConnectionsWiring&) = delete;

    // The controller's entries for the Connections window, the tick and the connect requests,
    // reaching them through at; while at holds nothing the entries do nothing.
    static void addHooks(MainUiHooks& hooks, const std::unique_ptr<ConnectionsWiring>& at);

    // The Connections menu command: with a light the checks are read again, the first row is
    // chosen and the window comes to the front; without one the "no light" alert, nothing opens.
    void menuitemConnections_Clicked();
    // Brings the window to the front as it stands (a reopen request).
    void bringToFront();

    // The connections' services, shared by the requests and the timers; the later connection work
    // replaces the do-nothing default through this.
    void setOperations(std::shared_ptr<ConnectOperations> operations);
    ConnectOperations& operations() { return *operations_; }
    // The dispatcher installed at construction: each service installs its connection's entry.
    ConnectDispatcher& dispatcher() { return *dispatcher_; }

    ConnectRequests& requests() { return *requests_; }
    ConnectionSelection& selection() { return *selection_; }
    ConnectionsWindowLogic& logic() { return *logic_; }
    // The window, built now if it was never asked for; until then the logic keeps its state.
    ConnectionsWindow& window();
    ConnectionTimers& timers() { return *timers_; }
    // The Skype for Business connection's signed-in user name as the server last gave it.
    std::optional<std::string> sfbFullUserName() const;

    // ---- ConnectionsWindowHost
    std::int32_t nNumberOfDevices() const override;
    void RefreshTabs() override;
    void ApplyAllDevicesTo(ConnectionId id) override;
    void UpdateConnectButton() override;
    // The program's close: hidden, the selection stays as it is.
    void closeConnectionsWindow() override;

private:
    void disconnectFromServers();

    World world_;
    std::shared_ptr<ConnectDispatcher> dispatcher_;
    std::shared_ptr<ConnectOperations> operations_;
    std::shared_ptr<SfbService> sfbService_;
    // In the order they need each other; the widget goes before its logic.
    std::unique_ptr<ConnectRequests> requests_;
    std::unique_ptr<ConnectionSelection> selection_;
    std::unique_ptr<ConnectionsWindowLogic> logic_;
    std::unique_ptr<ConnectionsWindow> window_;
    std::unique_ptr<ConnectionTimers> timers_;
};
