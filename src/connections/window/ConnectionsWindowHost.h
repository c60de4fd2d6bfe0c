#pragma once
#include <cstdint>

#include "connections/core/ConnectionTable.h"

// What applying the Connections list needs of the main window controller. The controller
// implements it; all calls come on the main thread.
class ConnectionsWindowHost {
public:
    virtual ~ConnectionsWindowHost() = default;
    // Lights found by the last discovery.
    virtual std::int32_t nNumberOfDevices() const = 0;
    // One tab per selected connection, in row order.
    virtual void RefreshTabs() = 0;
    // Adds the connection to every light (ApplyAllDevicesTo<X>).
    virtual void ApplyAllDevicesTo(ConnectionId id) = 0;
    // Titles the Connect buttons of the connection pages.
    virtual void UpdateConnectButton() = 0;
    // Closes the Connections window without putting the selection back.
    virtual void closeConnectionsWindow() = 0;
};
