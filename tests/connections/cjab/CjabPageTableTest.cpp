/*
 * Checks the Cjab page profile against a table of its five rows: each row's label key, icon and
 * served status. It also checks the colour a light driven only by Cjab shows once a presence
 * report selects that status, and that signing out turns the light off. A second test pins grid
 * key names and the connection orders the page uses when reapplying and identifying.
 */
#include <gtest/gtest.h>

#include "connections/ConnectionsFixture.h"
#include "connections/cjab/CjabApp.h"
#include "connections/page/PageProfile.h"
#include "core/SettingsKey.h"

namespace {

using C = ConnectionId;

// The Cisco Jabber page's rows, their keys and the look each status shows on a light that only
// Cisco Jabber drives.
class CjabPageTable : public ConnectionsFixture {};

TEST_F(CjabPageTable, RowsKeysAndTheLookOfEachStatus) {
    // One page row, its expected status and look, and the presence word and message that should
    // select it. red, green and blue say which colour channels the look lights.
    struct Row {
        const char* label;
        const char* icon;
        const char* status;  // the connection status the row's settings are shown for
        GridStatus grid;
        const char* colour;
        std::pair<const char*, std::optional<std::string>> presence;  // a report that gives the status
        bool red, green, blue;
    };
    const Row rows[] = {
        {"cjab-onCall",
         "Activity_OnCall",
         "OnCall",
         GridStatus::OnCall,
         "color-red",
         {"away", "on the phone"},
         true,
         false,
         false},
        {"cjab-available",
         "Activity_Available",
         "Online",
         GridStatus::Available,
         "color-green",
         {"available", "null"},
         false,
         true,
         false},
        {"cjab-away",
         "Activity_Away",
         "Away",
         GridStatus::Away,
         "color-yellow",
         {"away", "null"},
         true,
         true,
         false},
        {"cjab-in-meeting",
         "Activity_Meeting",
         "InMeeting",
         GridStatus::InMeeting,
         "color-blue",
         {"away", "in a meeting"},
         false,
         false,
         true},
        {"cjab-do-not-disturb",
         "Activity_DoNoDisturb",
         "DoNotDisturb",
         GridStatus::DND,
         "color-purple",
         {"dnd", "null"},
         true,
         false,
         true},
    };
    const PageProfile& page = pageProfile(C::Cjab);
    ASSERT_EQ(page.rowCount, 5u);
    // The light carries only the CJAB code, so nothing but this connection changes what slot 0
    // shows.
    plugLights({{DeviceTypeCode(4), "CJAB"}});
    CjabApp& cjab = set->cjab();
    // Looks are set before the connection is switched on, so enabling already has each status's
    // colour on slot 0.
    for (int i = 0; i < 5; ++i) setLook(cjab, rows[i].grid, 0, rows[i].colour);
    cjab.EnableApplicationConnection();
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(page.rowLabelKey(i), r.label);
        EXPECT_EQ(page.rows[i].icon, r.icon);
        EXPECT_EQ(kCjabProfile.statusValues[i], r.status);
        // rowForServedStatus must map each served status back to the row it came from.
        EXPECT_EQ(kCjabStatusLightBlock.rowForServedStatus(r.status), static_cast<std::size_t>(i));
        // Word and message together choose the status. Away with "on the phone" gives OnCall, away
        // with "in a meeting" gives InMeeting, and away with "null" gives Away.
        cjab.SetJabberPresence(r.presence.first, r.presence.second);
        ASSERT_EQ(cjab.cjabCurrentStatus(), r.status);
        EXPECT_TRUE(show(0).on) << r.status;
        // Colours are checked by which channels are lit: yellow lights red and green, purple
        // lights red and blue.
        EXPECT_EQ(show(0).red > 0, r.red) << r.status;
        EXPECT_EQ(show(0).green > 0, r.green) << r.status;
        EXPECT_EQ(show(0).blue > 0, r.blue) << r.status;
    }
    // Signing out shows "Offline": the light goes dark.
    cjab.DisconnectFromServer();
    EXPECT_FALSE(show(0).on);
}

TEST_F(CjabPageTable, KeysAndOrders) {
    // A grid key joins status, attribute, connection and device slot. DND, RingMode, Cjab and slot
    // 4 give DNDRingMode_Cjab_Device4.
    EXPECT_EQ(Key::gridKey(GridConnection::Cjab, GridStatus::OnCall, GridAttribute::Enabled, 0).name(),
              "OnCallEnabled_Cjab_Device0");
    EXPECT_EQ(Key::gridKey(GridConnection::Cjab, GridStatus::DND, GridAttribute::RingMode, 4).name(),
              "DNDRingMode_Cjab_Device4");
    const PageProfile& page = pageProfile(C::Cjab);
    // The orders differ by purpose. The disconnect reapply starts with Cjab itself, while the
    // active-off reapply and the others list leave it out. The identify order alone includes
    // Manual.
    EXPECT_EQ(std::vector<C>(page.disconnectReapply().begin(), page.disconnectReapply().end()),
              (std::vector<C>{C::Cjab, C::Sfb, C::Teams, C::Dexa, C::Zoom, C::IVES}));
    EXPECT_EQ(std::vector<C>(page.identifyOrder.begin(), page.identifyOrder.end()),
              (std::vector<C>{C::Cjab, C::Sfb, C::IVES, C::Manual, C::Teams, C::Dexa, C::Zoom}));
    EXPECT_EQ(std::vector<C>(page.activeOffReapply().begin(), page.activeOffReapply().end()),
              (std::vector<C>{C::Sfb, C::Teams, C::IVES, C::Dexa, C::Zoom}));
    EXPECT_EQ(std::vector<C>(kCjabProfile.others.begin(), kCjabProfile.others.end()),
              (std::vector<C>{C::Sfb, C::Teams, C::Dexa, C::IVES, C::Zoom}));
}

}  // namespace
