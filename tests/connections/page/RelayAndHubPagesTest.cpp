/*
 * Tests the settings page of the relay (IVES) and hub (DEXA) connections through
 * ConnectionPageLogic, with no window behind it. The first test covers the activity rows, their
 * help texts and the table cell each row edits. The second covers ticking and unticking the active
 * box against the manual connection. The last two cover which controls follow the connection's
 * switch and which help texts stay fixed whatever the localizer returns. Each page is made lazily
 * by the fixture and is kept for the rest of the test, so one page object keeps its state from one
 * case to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "connections/ConnectionsFixture.h"
#include "connections/page/ConnectionPageLogic.h"
#include "support/RecordingAlerts.h"

using ::testing::ElementsAre;

namespace {

// Counts the page's row selections that reach the connection's service.
struct RowSelections final : ConnectionServiceHooks {
    void onActivityRowSelected(int row) override { rows.push_back(row); }
    std::vector<int> rows;
};

class RelayAndHubPages : public ConnectionsFixture {
protected:
    // Returns the same page object on every call for an id and makes it only on the first call, so
    // in the second test the manual page's state carries over from the first case into the second.
    ConnectionPageLogic& page(ConnectionId id) {
        auto& p = pages_[id];
        if (!p)
            p = std::make_unique<ConnectionPageLogic>(
                id, ConnectionPageLogic::Services{*set, *manager, mainWindow, pageClock, *loop, alerts,
                                                  KeyAsText});
        return *p;
    }
    // Destroys the pages in the destructor body, before pageClock, alerts and the fixture's own
    // set, manager and loop, all of which the pages hold references to.
    ~RelayAndHubPages() override { pages_.clear(); }

    VirtualClock pageClock;
    RecordingAlerts alerts;

private:
    std::map<ConnectionId, std::unique_ptr<ConnectionPageLogic>> pages_;
};

// Because the page localizes through KeyAsText, the expected labels and help texts are the keys
// themselves. Each help title is the row's label key plus "-alert", and its help text is the key
// plus "-alert-configure".
TEST_F(RelayAndHubPages, RowsTheirHelpAndTheTablesTheirEditorsShow) {
    const struct {
        ConnectionId id;
        const char* code;
        std::vector<std::pair<std::string, std::string>> rows;  // label key, icon
        std::vector<GridStatus> tables;
    } cases[] = {
        {ConnectionId::IVES,
         "IVES",
         {{"ivesApp-incoming-call", "Activity_IncomingCall"},
          {"ivesApp-onCall", "Activity_OnCall"},
          {"ivesApp-available", "Activity_Available"}},
         {GridStatus::IncomingCall, GridStatus::OnCall, GridStatus::Available}},
        {ConnectionId::Dexa,
         "DEXA",
         {{"dexaApp-headset-attached", "Activity_Available"},
          {"dexaApp-incoming-call", "Activity_IncomingCall"},
          {"dexaApp-onCall", "Activity_OnCall"},
          {"dexaApp-headset-detached", "Activity_Offline"}},
         {GridStatus::HeadsetAttached, GridStatus::IncomingCall, GridStatus::OnCall,
          GridStatus::HeadsetDetached}},
    };
    // Plugs a single light whose configuration carries both connections, so both pages list it as
    // light 0.
    plugLights({{4, "IVES,DEXA"}});
    for (const auto& c : cases) {
        TableConnection& table = *set->table(c.id);
        auto selections = std::make_shared<RowSelections>();
        table.setServiceHooks(selections);
        ConnectionPageLogic& p = page(c.id);
        p.UpdateUi();
        p.chooseLight(0);
        // Until the settings are read, a row selection changes nothing.
        p.selectRow(1);
        // The hooks were installed before the page was made, so an empty list here shows that the
        // selection went nowhere, not that nothing was listening.
        EXPECT_TRUE(selections->rows.empty()) << c.code;

        table.GetConfigurationSettings();
        // Writes a different text into each status's light cell, so the editor text shows which
        // table row each page row maps to. For DEXA, page row 0 must show "colour of row 0" from
        // the HeadsetAttached entry.
        for (std::size_t row = 0; row < c.tables.size(); ++row)
            ASSERT_TRUE(table.block().setCell(c.tables[row], 0, kColumnLight,
                                              "colour of row " + std::to_string(row)));
        p.UpdateUi();
        // UpdateUi is called again after the settings are read, so that the rows are rebuilt from
        // them.
        ASSERT_EQ(p.state().rows.size(), c.rows.size()) << c.code;
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            EXPECT_EQ(p.state().rows[row].label, c.rows[row].first) << c.code << row;
            EXPECT_EQ(p.state().rows[row].icon, c.rows[row].second) << c.code << row;
            p.selectRow(static_cast<int>(row));
            EXPECT_EQ(p.state().helpTitle, c.rows[row].first + "-alert") << c.code << row;
            EXPECT_EQ(p.state().helpText, c.rows[row].first + "-alert-configure") << c.code << row;
            EXPECT_EQ(p.state().editor(PageEditor::Light).text, "colour of row " + std::to_string(row))
                << c.code << row;
        }
        // Once the settings have been read, selecting row 0 at the top of the loop does reach the
        // service.
        EXPECT_THAT(selections->rows, testing::Contains(0)) << c.code;
        // Detaches the recorder so that this table stops reporting to it once the case is over.
        table.setServiceHooks(nullptr);
    }
}

// In both cases the slot whose connection reads "Offline" gets no new report when the box is
// unticked, and the other slot gets one.
TEST_F(RelayAndHubPages, ActiveBoxesSwitchTheManualConnectionOffAndHandSharedLightsBack) {
    // Slot 0 carries Zoom, slot 1 Teams.
    plugLights({{4, "ZOOM"}, {4, "TEAMS"}});
    // These looks give each slot something to show for the status set in each case, so a report to
    // the slot is visible as a count change.
    setLook(set->zoom(), GridStatus::Away, 0, "color-yellow");
    setLook(set->teams(), GridStatus::Available, 1, "color-green");

    const struct {
        ConnectionId id;
        const char* teams;  // Teams' status
        const char* zoom;   // Zoom's status
        bool teamsShown;    // after the box is unticked
        bool zoomShown;
    } cases[] = {
        {ConnectionId::IVES, "Offline", "Away", false, true},
        {ConnectionId::Dexa, "Online", "Offline", true, false},
    };
    for (const auto& c : cases) {
        ConnectionPageLogic& manual = page(ConnectionId::Manual);
        ConnectionPageLogic& p = page(c.id);
        // The manual box is ticked again in every case, because the previous case turned the
        // manual connection off.
        manual.clickActive(true);
        ASSERT_TRUE(manager->IsManualConnectionEnabled());

        p.clickActive(true);
        EXPECT_FALSE(manager->IsManualConnectionEnabled()) << "the manual connection goes off first";
        EXPECT_FALSE(manual.state().active);
        EXPECT_TRUE(manager->IsEnabled(c.id));
        EXPECT_TRUE(set->connection(c.id).bAppConnectionEnabled());

        // The manual connection switched them off; on again, they share nothing with this one.
        set->zoom().EnableApplicationConnection();
        set->teams().EnableApplicationConnection();
        set->teams().SetCurrentStatus(c.teams);
        set->zoom().SetCurrentStatus(c.zoom);
        // Report counts are taken after the statuses are set, so only the reports caused by
        // unticking are counted.
        const std::size_t zoomBefore = reportsTo(0), teamsBefore = reportsTo(1);
        p.clickActive(false);
        EXPECT_FALSE(manager->IsEnabled(c.id));
        EXPECT_FALSE(set->connection(c.id).bAppConnectionEnabled());
        EXPECT_EQ(reportsTo(0) != zoomBefore, c.zoomShown) << connectionInfo(c.id).code;
        EXPECT_EQ(reportsTo(1) != teamsBefore, c.teamsShown) << connectionInfo(c.id).code;
    }
}

// The hub's switch, like Zoom's, takes only the light list away; the relay's takes Identify and
// Connect too.
TEST_F(RelayAndHubPages, TheHubSwitchTogglesOnlyItsLightList) {
    plugLights({{4, "IVES,DEXA"}});
    // buttonsFollow is true for the relay, whose Identify and Connect buttons go off with its
    // switch, and false for the hub, whose buttons stay on.
    for (auto [id, buttonsFollow] :
         {std::pair{ConnectionId::IVES, true}, std::pair{ConnectionId::Dexa, false}}) {
        SCOPED_TRACE(connectionInfo(id).code);
        ConnectionPageLogic& p = page(id);
        PresenceSource& connection = set->connection(id);
        connection.EnableApplicationConnection();
        // The state is read right after each switch with no UpdateUi call, so the flags must
        // already reflect the change.
        EXPECT_TRUE(p.state().lightListEnabled);
        EXPECT_TRUE(p.state().identifyEnabled);
        EXPECT_TRUE(p.state().connectEnabled);
        connection.DisableApplicationConnection();
        EXPECT_FALSE(p.state().lightListEnabled);
        EXPECT_EQ(p.state().identifyEnabled, !buttonsFollow);
        EXPECT_EQ(p.state().connectEnabled, !buttonsFollow);
    }
}

// The relay's brightness help lines are fixed texts in every language, and so is its volume title.
TEST_F(RelayAndHubPages, RelayBrightnessHelpIsTheFixedTextInEveryLanguage) {
    plugLights({{4, "IVES"}});
    set->ives().GetConfigurationSettings();
    // Every localized text comes back with an "xx:" prefix, so an expected text without that
    // prefix proves it is fixed and not localized.
    const Localize other = [](std::string_view key) { return "xx:" + std::string(key); };
    ConnectionPageLogic p(ConnectionId::IVES, {*set, *manager, mainWindow, pageClock, *loop, alerts, other});
    p.UpdateUi();
    const char* brightness[] = {"Select light brightness for SRV Canada VRS - Incoming Call activity.",
                                "Select light brightness for SRV Canada VRS - On Call activity.",
                                "Select light brightness for SRV Canada VRS - Available activity."};
    const char* volume[] = {"xx:ivesApp-set-ringtone-volume-incoming-call",
                            "xx:ivesApp-set-ringtone-volume-onCall",
                            "xx:ivesApp-set-ringtone-volume-available"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        p.selectRow(row);
        // Editor values are given in their localized form, because the page offers its choices
        // through the same localizer.
        p.choose(PageEditor::Brightness, "xx:brightness-value-dim");
        EXPECT_EQ(p.state().helpTitle, "xx:brightness-value");
        EXPECT_EQ(p.state().helpText, brightness[row]);
        p.choose(PageEditor::Volume, "25 %");
        EXPECT_EQ(p.state().helpTitle, "Volume");
        EXPECT_EQ(p.state().helpText, volume[row]);
        p.choose(PageEditor::Flash, "xx:flash-value-low");
        // Page rows 0, 1 and 2 map to the incoming-call, onCall and available flash keys.
        EXPECT_EQ(p.state().helpText, "xx:ivesApp-set-flash-" + std::string(row == 0   ? "incoming-call"
                                                                            : row == 1 ? "onCall"
                                                                                       : "available"));
    }
}

}  // namespace
