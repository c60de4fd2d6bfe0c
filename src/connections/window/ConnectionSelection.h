#pragma once
#include <optional>
#include <string>
#include <vector>

#include "connections/core/ConnectionTable.h"
#include "connections/core/PriorityApplicationFinder.h"
#include "devices/LightVocabulary.h"

class ConnectRequests;
class ConnectionDirectory;
class ConnectionsWindowHost;
class ManageConnections;

// What the Connections list's checks mean: applying them (the unchecked connections off, the
// checked ones on and on the lights, the tabs, a save), the checked connections in row order, and
// the priority winner, the first checked connection in row order that is not "Offline".
// Main thread only.
class ConnectionSelection final : public PriorityApplicationFinder {
public:
    ConnectionSelection(ManageConnections& manager, ConnectionDirectory& connections,
                        ConnectionsWindowHost& host, ConnectRequests& requests, Localize localize);

    // OK, and the first start with a light: applies the checks, saves, closes the window.
    void ApplyConfiguredConnectionSettings();

    // The winner among the checked connections, marked as the one high-priority connection (none
    // when nothing qualifies); answers its display name or "". The Active search also passes over
    // a connection whose Active box is off.
    std::string FindPriorityApplication() { return findWinner(false); }
    std::string FindActivePriorityApplication() override { return findWinner(true); }

    // The display names of the checked rows in row order (the tabs and the priority order).
    std::vector<std::string> GetSelectedAppsForTabPanel() const;
    std::vector<ConnectionId> checkedConnections() const;

    // Sets every row's check from the connections' selected words.
    void UpdateApplicationConnectionCheckStates();
    bool GetConnectionListItemChecked(int row) const;
    void SetConnectionListItemChecked(int row, bool checked);

    std::string displayName(ConnectionId id) const override;

private:
    std::string findWinner(bool activeOnly);

    ManageConnections& manager_;
    ConnectionDirectory& connections_;
    ConnectionsWindowHost& host_;
    ConnectRequests& requests_;
    Localize localize_;
};
