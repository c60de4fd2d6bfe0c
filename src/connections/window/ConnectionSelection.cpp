/*
 * Turns the Connections list's checks into connection state. Applying runs three passes over
 * kApplyOrder: it copies each row's position and check into ManageConnections, switches off every
 * unchecked connection, then switches on the checked ones and adds them to the lights. The tabs
 * are refreshed and the priority winner is found between the second and third pass. The winner
 * search walks the checked rows top to bottom through their PresenceSource statuses and stores the
 * result in the manager's priority winner. The words last applied are copied to the temp words,
 * which the window puts back when it is closed.
 */
#include "connections/window/ConnectionSelection.h"

#include "connections/core/ConnectRequests.h"
#include "connections/core/ManageConnections.h"
#include "connections/core/PresenceSource.h"
#include "connections/window/ConnectionsWindowHost.h"

namespace {

constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
// A connection reporting exactly this status is passed over by the winner search.
constexpr std::string_view kOffline = "Offline";

using C = ConnectionId;
// The order of both apply passes and of the re-apply.
constexpr ConnectionId kApplyOrder[] = {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Zoom, C::Dexa, C::Manual};
// The order in which the check marks are set from the selected words.
constexpr ConnectionId kCheckOrder[] = {C::Sfb, C::Teams, C::Cjab, C::Manual, C::IVES, C::Zoom, C::Dexa};
// The connections that sign in or link and so are disconnected before they are switched off.
bool disconnectsFirst(ConnectionId id) {
    // Zoom, Dexa and Manual are only switched off when unchecked, never disconnected first.
    return id == C::Sfb || id == C::Teams || id == C::Cjab || id == C::IVES;
}

}  // namespace

ConnectionSelection::ConnectionSelection(ManageConnections& manager, ConnectionDirectory& connections,
                                         ConnectionsWindowHost& host, ConnectRequests& requests,
                                         Localize localize)
    : manager_(manager),
      connections_(connections),
      host_(host),
      requests_(requests),
      localize_(localize ? std::move(localize) : KeyAsText) {}

std::string ConnectionSelection::displayName(ConnectionId id) const {
    const ConnectionInfo& info = connectionInfo(id);
    // Only names flagged as localised go through the localiser; the rest are used as written.
    if (info.displayNameLocalised) return localize_(info.displayName);
    return std::string(info.displayName);
}

bool ConnectionSelection::GetConnectionListItemChecked(int row) const { return manager_.IsRowChecked(row); }

void ConnectionSelection::SetConnectionListItemChecked(int row, bool checked) {
    manager_.SetRowChecked(row, checked);
}

void ConnectionSelection::UpdateApplicationConnectionCheckStates() {
    for (ConnectionId id : kCheckOrder) {
        const int row = manager_.GetIndexOf(id);
        // Rows outside the list are skipped, so a connection without a valid row keeps whatever
        // check it had.
        if (row >= 0 && row < manager_.nNumberOfConnections())
            SetConnectionListItemChecked(row, manager_.selectedWord(id) == kYes);
    }
}

std::vector<ConnectionId> ConnectionSelection::checkedConnections() const {
    std::vector<ConnectionId> checked;
    for (int row = 0; row < manager_.nNumberOfConnections(); ++row)
        if (manager_.IsRowChecked(row))
            if (const auto id = manager_.connectionOnRow(row)) checked.push_back(*id);
    return checked;
}

std::vector<std::string> ConnectionSelection::GetSelectedAppsForTabPanel() const {
    std::vector<std::string> names;
    for (ConnectionId id : checkedConnections()) names.push_back(displayName(id));
    return names;
}

std::string ConnectionSelection::findWinner(bool activeOnly) {
    std::optional<ConnectionId> winner;
    for (ConnectionId id : checkedConnections()) {
        PresenceSource& c = connections_.connection(id);
        // For example, with Teams checked above Sfb and Teams "Offline", the loop moves on and Sfb
        // wins.
        if (c.currentStatus() == kOffline) continue;
        if (activeOnly && !c.isPageActiveChecked()) continue;
        winner = id;
        break;
    }
    // One store: readers see the old winner or the new one, never none in between.
    manager_.priorityWinner().setWinner(winner);
    // When no checked connection qualifies, the winner is cleared and the answer is an empty
    // string.
    return winner ? displayName(*winner) : std::string();
}

void ConnectionSelection::ApplyConfiguredConnectionSettings() {
    manager_.SetbConnectionsSettingsAppliedAtleastOnce(true);

    // The rows as they stand in the window become the connections' stored rows.
    for (ConnectionId id : kApplyOrder) {
        const int row = manager_.GetIndexOf(id);
        if (row < 0) continue;
        // The row the connection stands on in the window becomes its stored row, and its check
        // becomes its Yes or No word.
        manager_.SetRow(id, row);
        manager_.SetSelectedWord(id, GetConnectionListItemChecked(row) ? kYes : kNo);
    }
    const auto selected = [this](ConnectionId id) { return manager_.selectedWord(id) == kYes; };

    for (ConnectionId id : kApplyOrder) {
        // Checked connections are left alone in this pass, except Dexa, which is enabled and asked
        // to connect and listen here.
        if (selected(id)) {
            if (id == C::Dexa) {
                manager_.EnableDexa();
                requests_.ConnectToDexaServerAndListen();
            }
            continue;
        }
        PresenceSource& c = connections_.connection(id);
        // The disconnect is requested while the connection is still enabled, before its page, flag
        // and connection are switched off.
        if (disconnectsFirst(id) && manager_.IsConnectedNow(id)) requests_.Disconnect(id);
        c.setPageActiveChecked(false);
        manager_.SetEnabled(id, false);
        c.DisableApplicationConnection();
    }

    host_.RefreshTabs();
    // The winner is found before the third pass, so this search ignores the Active boxes and sees
    // only the checks just stored.
    FindPriorityApplication();

    const bool lights = host_.nNumberOfDevices() > 0;
    for (ConnectionId id : kApplyOrder) {
        if (!selected(id)) continue;
        PresenceSource& c = connections_.connection(id);
        if (id == C::Manual) {
            bool otherActive = false;
            // Manual comes last in kApplyOrder, so every other checked connection is already
            // active by now; e.g. Manual checked with Zoom leaves Zoom on and Manual off.
            for (ConnectionId other : {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Zoom, C::Dexa})
                otherActive = otherActive || connections_.connection(other).isPageActiveChecked();
            if (otherActive) {
                // The manual connection excludes the others: chosen together, it stays off.
                c.setPageActiveChecked(false);
                manager_.DisableManual();
                c.DisableApplicationConnection();
                continue;
            }
        }
        c.setPageActiveChecked(true);
        manager_.SetEnabled(id, true);
        if (id == C::IVES) {
            // IVES is enabled only when it is not already connected, but access is requested
            // either way.
            if (!manager_.IsConnectedNow(id)) c.EnableApplicationConnection();
            requests_.enableIVESAccess();
        } else {
            c.EnableApplicationConnection();
        }
        // A connection is added to the lights only when the last discovery found at least one.
        if (lights) host_.ApplyAllDevicesTo(id);
    }

    host_.UpdateConnectButton();
    for (ConnectionId id : kApplyOrder)
        if (selected(id)) connections_.connection(id).UpdateKelsaForStatusForAllDevicesConfigured();

    manager_.SetbConnectionsSettingsAppliedAtleastOnce(true);
    // This snapshot of the applied words is what closing the window restores.
    for (ConnectionId id : kApplyOrder) manager_.SetSelectedTempWord(id, manager_.selectedWord(id));
    manager_.SaveConnectionsSettings();
    host_.closeConnectionsWindow();
}
