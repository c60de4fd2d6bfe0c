#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "connections/core/ConnectionTable.h"

// What a table page's editors still do while no status row is selected. They store, remember and
// preview nothing for a row then; each level adds steps that need no row to those of the level before.
enum class RowlessSteps {
    None,
    // The ringtone, volume and ring mode editors adjust one another and preview or silence the tone.
    Sound,
    // Enabled turns the other editors on or off; Flash gives the light its flash speed.
    SoundEnabledFlash,
    // No colour in the colour editor clears the brightness and flash editors.
    SoundEnabledFlashNoColour,
};

// What the settings page of one connection shows and does differently from the others: its key
// prefix, its status rows, and the orders in which the other connections show their status again
// after its page actions. Everything else of the page is shared.
struct PageProfile {
    struct Row {
        std::string_view word;  // the row's key word: "onCall", "headset-attached", ...
        std::string_view icon;  // image name of the row's icon
        // The help text of the volume editor on this row, when it is not PFX "set-ringtone-volume-" ROW.
        std::string_view volumeHelpKey{};
        // The help text the flash, brightness and ringtone editors share on this row, when they do not
        // have one each.
        std::string_view sharedHelpKey{};
        // The help text of the ring mode editor on this row, when it is not PFX "set-ringmode-" ROW.
        std::string_view ringmodeHelpKey{};
        // The brightness editor's help text on this row as written, in every language, when the page
        // does not look one up.
        std::string_view brightnessHelpText{};
    };

    ConnectionId id;
    std::string_view prefix;  // "teams-", "manualApp-", ...
    std::array<Row, 5> rows;
    std::size_t rowCount;  // 0: the manual page, which has no status table
    // After Disconnect, the table connections that are enabled, in this order (none on the manual page).
    std::array<ConnectionId, 6> disconnectOrder;
    std::size_t disconnectCount;
    // After Identify, all seven connections in this order.
    std::array<ConnectionId, 7> identifyOrder;
    // After the Active box is switched off, the other table connections not "Offline" (none on the
    // manual page, whose Active box restores the others instead).
    std::array<ConnectionId, 5> activeOffOrder;
    std::size_t activeOffCount;
    // The page's own colours: grey label and value boxes and a light grid; the Zoom page keeps the
    // plain look.
    bool mainBoxColors = true;
    // Switching the connection off disables only the light list; Identify and Connect keep their
    // state (lights found again set all three, and switching on enables all three).
    bool switchesLightListOnly = false;
    // The editors' steps that run with no status row selected.
    RowlessSteps rowlessSteps = RowlessSteps::None;
    // The volume editor's help title as written, in every language, when the page does not look one up.
    std::string_view volumeHelpTitle{};

    bool hasStatusTable() const { return rowCount > 0; }
    std::span<const ConnectionId> disconnectReapply() const {
        return {disconnectOrder.data(), disconnectCount};
    }
    std::span<const ConnectionId> activeOffReapply() const { return {activeOffOrder.data(), activeOffCount}; }
    // The localisation key of a row's label; empty outside the rows.
    std::string rowLabelKey(int row) const;
    std::string_view rowWord(int row) const;
};

const PageProfile& pageProfile(ConnectionId id);
