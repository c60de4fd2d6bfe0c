#pragma once
#include <cstdint>
#include <stop_token>

#include "connections/core/ConnectionTable.h"

// What the connection manager and the main window's timers ask of the connections' own services
// (sign-in threads, the event channel, the relay client, the headset hub). The services fill it in;
// until then every operation does nothing and reports nothing running.
class ConnectOperations {
public:
    virtual ~ConnectOperations() = default;

    // Sfb, Teams: while on, a connection attempt shows no alerts.
    virtual void setAutomaticConnection(ConnectionId /*id*/, bool /*on*/) {}
    // Sfb, Teams, Cjab: starts the connection's own connect with the manager's sign-in values and
    // returns at once; its thread sets the connected-now flag and the buttons.
    virtual void connectToServer(ConnectionId /*id*/) {}
    // Sfb, Teams, Cjab: asks the connection to stop and returns at once (Sfb and Cjab show
    // "Offline"; the Sfb event loop ends at its next pass).
    virtual void disconnectFromServer(ConnectionId /*id*/) {}
    // The same at quit: Cjab waits, within a bound, for its page to have signed out, so that the
    // server's session ends before the process does.
    virtual void disconnectFromServerAtQuit(ConnectionId id) { disconnectFromServer(id); }
    // Sfb: whether the web-services event loop has ended (true when none runs).
    virtual bool eventChannelLoopWasQuit() { return true; }
    // Teams: forgets the tokens and the sign-in site's data.
    virtual void resetTeamsSession() {}
    // Relay: lets the relay client be reached.
    virtual void enableIVESAccess() {}

    // Sfb, Teams: whether the connection's thread runs now.
    virtual bool isConnectionThreadRunning(ConnectionId /*id*/) { return false; }
    // Sfb, Teams: whether the connection has stopped connecting on its own because the server
    // refused the user's sign-in; the reconnect monitor then starts no attempt (main thread).
    virtual bool automaticSignInStopped(ConnectionId /*id*/) { return false; }
    // Sfb, Teams: drops the old connection and starts a new attempt without alerts (main thread).
    virtual void refreshServerConnection(ConnectionId /*id*/) {}
    // Teams: starts a token refresh on a worker and returns at once.
    virtual void processTeamsRefreshTokenRequest() {}
    // Teams: the refresh interval in seconds from the last token answer.
    virtual std::int64_t teamsRefreshTokenTimerInterval() { return 0; }

    // Headset hub: runs the hub's listener on the calling (hub) thread until it ends or stop is
    // requested; disconnect stops a running listener.
    virtual void connectAndListenToDexa(std::stop_token /*stop*/) {}
    virtual void disconnectToDexa() {}
};
