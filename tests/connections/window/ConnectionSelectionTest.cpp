/*
 * Tests how the connections window picks the one high-priority connection and what pressing OK
 * applies. Each Winner case starts with no checked rows and every connection Offline and
 * page-active, then applies the case's checks, statuses and Active switches. Both searches are
 * asserted, and after each one exactly one connection may carry the high-priority mark, whose
 * display name must equal that winner. The Apply tests press OK and check enabling, saved words,
 * disconnect order, lights, the hub thread and the stored rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "connections/ConnectionsWindowFixture.h"

namespace {

using C = ConnectionId;

// An empty winner string means no connection wins and none may be marked.
struct WinnerCase {
    const char* name;
    std::vector<C> checked;
    std::vector<std::pair<C, const char*>> statuses;  // the rest stay "Offline"
    std::vector<C> activeOff;
    const char* winner;        // FindPriorityApplication
    const char* activeWinner;  // FindActivePriorityApplication
};

// Shown by its name in test listings, not as raw bytes.
void PrintTo(const WinnerCase& c, std::ostream* os) { *os << c.name; }

// A test name from the case's words: "upper row wins" gives "UpperRowWins".
std::string CaseName(const char* words) {
    std::string name;
    bool upper = true;
    for (const char* p = words; *p; ++p) {
        // The cast to unsigned char keeps isalnum and toupper defined for characters above 127.
        const unsigned char c = static_cast<unsigned char>(*p);
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character is dropped here and starts a new capital.
        if (!std::isalnum(c)) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        upper = false;
    }
    return name;
}

class Winner : public ConnectionsWindowFixture, public ::testing::WithParamInterface<WinnerCase> {};

TEST_P(Winner, FirstCheckedRowThatIsNotOfflineWinsAndAloneCarriesTheMark) {
    const WinnerCase& w = GetParam();
    // Clears every check first, so that only the rows in w.checked end up checked.
    checkOnly(std::initializer_list<C>{});
    for (C id : w.checked) manager->SetRowChecked(rowOf(id), true);
    // Every connection starts Offline and page-active, so a case lists only what differs from
    // that.
    for (const ConnectionInfo& c : kConnections) {
        status(c.id, "Offline");
        set->connection(c.id).setPageActiveChecked(true);
    }
    for (const auto& [id, word] : w.statuses) status(id, word);
    for (C id : w.activeOff) set->connection(id).setPageActiveChecked(false);

    // Both searches run on the same state, and the mark is checked after each. In the Active-off
    // case the first search marks Teams, then the Active search must move the mark to Zoom,
    // leaving a count of one.
    for (bool active : {false, true}) {
        const std::string expected = active ? w.activeWinner : w.winner;
        EXPECT_EQ(active ? selection.FindActivePriorityApplication() : selection.FindPriorityApplication(),
                  expected)
            << w.name << (active ? " (Active search)" : "");
        int marked = 0;
        for (const ConnectionInfo& c : kConnections) {
            if (!set->connection(c.id).bIsHighPriority()) continue;
            ++marked;
            // The marked connection's display name must match the winner, e.g. "Microsoft Teams"
            // for Teams.
            EXPECT_EQ(selection.displayName(c.id), expected) << w.name;
        }
        // An empty winner requires zero marks; any other winner requires exactly one.
        EXPECT_EQ(marked, expected.empty() ? 0 : 1) << w.name;
    }
}

// In "upper row wins", Teams beats Zoom even though Zoom comes first in the checked list, so list
// order does not decide the winner. In "any word but Offline counts", lower-case "offline" is not
// "Offline", so Skype for Business still wins.
INSTANTIATE_TEST_SUITE_P(
    Rules, Winner,
    ::testing::Values(
        WinnerCase{"upper row wins",
                   {C::Zoom, C::Teams},
                   {{C::Teams, "Away"}, {C::Zoom, "Online"}},
                   {},
                   "Microsoft Teams",
                   "Microsoft Teams"},
        WinnerCase{"offline passed over", {C::Teams, C::Zoom}, {{C::Zoom, "Online"}}, {}, "Zoom", "Zoom"},
        WinnerCase{"all offline", {C::Teams, C::Zoom}, {}, {}, "", ""},
        WinnerCase{"Active off skipped by the Active search only",
                   {C::Teams, C::Zoom},
                   {{C::Teams, "Busy"}, {C::Zoom, "Online"}},
                   {C::Teams},
                   "Microsoft Teams",
                   "Zoom"},
        WinnerCase{"unchecked never wins", {C::Zoom}, {{C::Teams, "Online"}}, {}, "", ""},
        WinnerCase{"nothing checked", {}, {{C::Teams, "Online"}}, {}, "", ""},
        WinnerCase{"any word but Offline counts",
                   {C::Sfb},
                   {{C::Sfb, "offline"}},
                   {},
                   "skype-for-business",
                   "skype-for-business"}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ConnectionsWindowFixture, TheWinnerFollowsTheRowsNotTheComparisonOrder) {
    // Zoom on row 0, Skype for Business on row 6.
    manager->UpdateConnectionsList(6, 2, 5, 3, 4, 0, 1);
    EXPECT_EQ(manager->connectionOnRow(0), C::Zoom);
    checkOnly({C::Sfb, C::Zoom});
    status(C::Sfb, "Online");
    status(C::Zoom, "Online");
    // Both connections are Online; Zoom on row 0 wins over Skype for Business on row 6, although
    // Skype for Business is the first argument of UpdateConnectionsList. The tab panel list is in
    // row order too.
    EXPECT_EQ(selection.FindPriorityApplication(), "Zoom");
    EXPECT_EQ(selection.GetSelectedAppsForTabPanel(),
              (std::vector<std::string>{"Zoom", "skype-for-business"}));
}

TEST_F(ConnectionsWindowFixture, ANewWinnerReplacesTheOldInOneStep) {
    set->sfb().SetbIsHighPriority(true);
    set->teams().SetbIsHighPriority(true);
    // Marking Teams took the mark off Skype for Business.
    EXPECT_FALSE(set->sfb().bIsHighPriority());
    set->sfb().SetbIsHighPriority(false);  // not its mark to clear
    EXPECT_TRUE(set->teams().bIsHighPriority());
}

class Apply : public ConnectionsWindowFixture {
protected:
    // A connection counts as enabled only when both its own switch and the manager's flag are on.
    bool enabled(C id) { return set->connection(id).bAppConnectionEnabled() && manager->IsEnabled(id); }
    bool active(C id) { return set->connection(id).isPageActiveChecked(); }
};

// Every connection starts switched on, active and Online, with Zoom marked. OK with nothing
// checked must switch all of them off, write "No" for each, refresh the tab once, add nothing to
// the lights, close once, and store "Yes" for applied-at-least-once.
TEST_F(Apply, NothingCheckedSwitchesEverythingOffSavesAndCloses) {
    plugLights({{4, "NOAPP"}});
    for (const ConnectionInfo& c : kConnections) {
        set->connection(c.id).EnableApplicationConnection();
        set->connection(c.id).setPageActiveChecked(true);
        manager->SetEnabled(c.id, true);
        status(c.id, "Online");
    }
    set->zoom().SetbIsHighPriority(true);
    checkOnly({});
    window.buttonOk_Clicked();
    for (const ConnectionInfo& c : kConnections) {
        EXPECT_FALSE(set->connection(c.id).bAppConnectionEnabled()) << c.code;
        EXPECT_FALSE(manager->IsEnabled(c.id)) << c.code;
        EXPECT_FALSE(active(c.id)) << c.code;
        EXPECT_FALSE(set->connection(c.id).bIsHighPriority()) << c.code;
        EXPECT_EQ(settings->read(c.selectedKey), "No") << c.code;
        EXPECT_EQ(manager->selectedTempWord(c.id), "No") << c.code;
    }
    EXPECT_TRUE(selection.GetSelectedAppsForTabPanel().empty());
    EXPECT_EQ(selection.FindActivePriorityApplication(), "");
    EXPECT_EQ(host.tabRefreshes, 1);
    EXPECT_TRUE(host.addedToLights.empty());
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(settings->ReadSettings_ConnectionSettingsAppliedAtleastOnce(), "Yes");
}

TEST_F(Apply, TheManualConnectionAloneIsSwitchedOnAndAddedToTheLights) {
    plugLights({{4, "NOAPP"}});
    // Manual is the only checked row, so it alone is switched on and added to the lights; the
    // other six stay off.
    checkOnly({C::Manual});
    window.buttonOk_Clicked();
    EXPECT_TRUE(enabled(C::Manual));
    EXPECT_TRUE(active(C::Manual));
    EXPECT_EQ(host.addedToLights, std::vector<C>{C::Manual});
    EXPECT_TRUE(set->manual().bIsHighPriority()) << "Online while awake, so it wins";
    for (C id : {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Zoom, C::Dexa}) EXPECT_FALSE(enabled(id));
}

TEST_F(Apply, TheManualConnectionCheckedWithAnotherEndsOff) {
    plugLights({{4, "NOAPP"}});
    // Checked together with Zoom, Manual ends switched off while Zoom is switched on and added to
    // the lights.
    checkOnly({C::Manual, C::Zoom});
    window.buttonOk_Clicked();
    EXPECT_FALSE(enabled(C::Manual));
    EXPECT_FALSE(active(C::Manual));
    EXPECT_TRUE(enabled(C::Zoom));
    EXPECT_EQ(host.addedToLights, std::vector<C>{C::Zoom});
    EXPECT_EQ(manager->selectedWord(C::Manual), "Yes") << "still checked; only switched off";
}

TEST_F(Apply, WithoutALightNothingIsAddedToALight) {
    // No light is plugged in, so both connections are switched on but nothing is added to a light.
    checkOnly({C::Teams, C::Zoom});
    window.buttonOk_Clicked();
    EXPECT_TRUE(enabled(C::Teams));
    EXPECT_TRUE(enabled(C::Zoom));
    EXPECT_TRUE(host.addedToLights.empty());
}

TEST_F(Apply, UncheckedConnectedConnectionsAreDisconnectedFirst) {
    manager->SetConnectedNow(C::Teams, true);
    manager->SetConnectedNow(C::Cjab, true);
    manager->SetTriedLastTime(C::Teams, "Yes");
    checkOnly({C::Zoom});
    window.buttonOk_Clicked();
    // Teams' disconnect is followed by "stop refresh" before Cjab is disconnected. Teams' stored
    // tried-last-time word goes back to "No".
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"disconnect TEAMS", "stop refresh", "disconnect CJAB"}));
    EXPECT_FALSE(manager->IsConnectedNow(C::Teams));
    EXPECT_EQ(settings->ReadSettings_TeamsConnectionTriedLastTime(), "No");
}

TEST_F(Apply, AConnectedRelayIsNotSwitchedOnAgainButGetsAccess) {
    checkOnly({C::IVES});
    manager->SetConnectedNow(C::IVES, true);
    window.buttonOk_Clicked();
    // IVES is already connected, so its own switch stays off; the manager still enables it, and
    // the only operation is "ives access".
    EXPECT_FALSE(set->ives().bAppConnectionEnabled());
    EXPECT_TRUE(manager->IsEnabled(C::IVES));
    EXPECT_EQ(ops->calls, std::vector<std::string>{"ives access"});
}

// Four OKs, two of them with Dexa checked and one with nothing checked, must still leave a single
// hub listener.
TEST_F(Apply, TheHubThreadStartsOncePerRun) {
    checkOnly({C::Dexa});
    window.buttonOk_Clicked();
    window.buttonOk_Clicked();
    checkOnly({});
    window.buttonOk_Clicked();
    checkOnly({C::Dexa});
    window.buttonOk_Clicked();
    EXPECT_TRUE(requests.dexaThreadStarted());
    // The listener count is awaited on the loop before the exact check.
    EXPECT_TRUE(loop->runUntil([&] { return ops->hubListeners.load() == 1; }));
    EXPECT_EQ(ops->hubListeners.load(), 1);
}

TEST_F(Apply, TheStoredRowsFollowTheWindowsRows) {
    manager->UpdateConnectionsList(6, 2, 5, 3, 4, 0, 1);
    checkOnly({C::Zoom});
    window.buttonOk_Clicked();
    // With rows 6,2,5,3,4,0,1 for Skype for Business, Cjab, Manual, IVES, Dexa, Zoom and Teams,
    // the saved indexes are Zoom "0", Skype for Business "6" and Teams "1".
    EXPECT_EQ(settings->read(connectionInfo(C::Zoom).indexKey), "0");
    EXPECT_EQ(settings->read(connectionInfo(C::Sfb).indexKey), "6");
    EXPECT_EQ(settings->read(connectionInfo(C::Teams).indexKey), "1");
}

}  // namespace
