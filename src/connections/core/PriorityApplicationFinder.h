#pragma once
#include <string>

#include "connections/core/ConnectionTable.h"

// Finds the priority winner among the connections the user chose, for the priority timer. The
// Connections window's selection implements it: only it knows which connections are chosen and in
// which order. Main thread only.
class PriorityApplicationFinder {
public:
    virtual ~PriorityApplicationFinder() = default;
    // Marks the winner (a chosen connection that is not "Offline" and whose Active box is on) as
    // the one high-priority connection and answers its display name; "" when none qualifies.
    virtual std::string FindActivePriorityApplication() = 0;
    // The name FindActivePriorityApplication answers for a connection.
    virtual std::string displayName(ConnectionId id) const = 0;
};
