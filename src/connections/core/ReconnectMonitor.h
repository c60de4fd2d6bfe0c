#pragma once
#include "connections/core/ConnectionTable.h"

// The periodic reconnect of a connection that runs while the connection is switched on (Skype
// for Business and Teams). The main window's timers implement it; any thread may call, the timer
// itself is started and stopped on the main thread.
class ReconnectMonitor {
public:
    virtual ~ReconnectMonitor() = default;
    // Starts the connection's monitor, replacing one that runs.
    virtual void startReconnectMonitor(ConnectionId id) = 0;
    virtual void stopReconnectMonitor(ConnectionId id) = 0;
};
