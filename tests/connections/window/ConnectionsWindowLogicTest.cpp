/*
 * Drives the connections window logic row by row: rows are clicked, sign-in fields filled and
 * buttons pressed, and the pane state, recorded operations, secrets, settings and alerts are read
 * back. The window fixture writes default settings, marks them applied at least once, initializes
 * the manager and selects the first row, so each test starts with row 0 highlighted. Other tests
 * build row order straight from stored indexes, including duplicate and out-of-range ones. The
 * sign-in tests cover connect, cancel and reconnect-at-start flows for each connection kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connections/ConnectionsWindowFixture.h"
#include "connections/core/CredentialRecord.h"

namespace {

using C = ConnectionId;
using F = SignInField;
// The pane's fieldEnabled and fieldShown arrays are indexed by the field's enum value.
std::size_t at(F f) { return static_cast<std::size_t>(f); }

class ConnectionsWindow : public ConnectionsWindowFixture {
protected:
    ConnectionsWindow() {
        // The settings are written before Initialize, which loads its rows and checks from them.
        settings->Settings_WriteDefaultValues(Localizer());
        settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
        manager->Initialize();
        window.SelectFirstRow();
    }
};

// A click on an unhighlighted row only selects it; each further click toggles the check. The pane
// shows "No" with its fields and buttons disabled until the row is checked.
TEST_F(ConnectionsWindow, FirstClickHighlightsSecondClickChecks) {
    ASSERT_FALSE(window.isRowChecked(rowOf(C::Sfb)));
    click(C::Sfb);
    EXPECT_TRUE(window.isRowHighlighted(rowOf(C::Sfb)));
    EXPECT_FALSE(window.isRowHighlighted(0));
    EXPECT_FALSE(window.isRowChecked(rowOf(C::Sfb))) << "the first click only selects";
    EXPECT_EQ(window.pane().enabledText, "No");
    EXPECT_FALSE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().cancelEnabled);
    EXPECT_FALSE(window.pane().fieldEnabled[at(F::Username)]);
    EXPECT_EQ(window.pane().title, "Skype for Business");
    EXPECT_EQ(window.pane().usernameLabel, "Sign-in address");

    click(C::Sfb);
    EXPECT_TRUE(window.isRowChecked(rowOf(C::Sfb)));
    EXPECT_EQ(manager->selectedWord(C::Sfb), "Yes");
    EXPECT_EQ(window.pane().enabledText, "Yes");
    EXPECT_TRUE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().cancelEnabled);
    EXPECT_TRUE(window.pane().fieldEnabled[at(F::Username)]);
    EXPECT_TRUE(window.pane().fieldShown[at(F::Password)]);
    EXPECT_FALSE(window.pane().fieldShown[at(F::Domain)]);

    click(C::Sfb);
    EXPECT_FALSE(window.isRowChecked(rowOf(C::Sfb)));
    EXPECT_EQ(manager->selectedWord(C::Sfb), "No");
}

TEST_F(ConnectionsWindow, PaneButtonsPerRowAndConnectedState) {
    // Cancel is expected to show exactly when Connect does, so one flag covers both.
    struct Case {
        C id;
        bool connected;
        bool connectShown, resetShown, connectEnabled, cancelEnabled, resetEnabled;
    };
    // Teams not connected allows Connect and Reset, and connected allows only Cancel. Cjab shows
    // no Reset. Zoom and Manual show neither Connect nor Reset, so their enabled flags are never
    // checked.
    const Case cases[] = {
        {C::Teams, false, true, true, true, false, true},   {C::Teams, true, true, true, false, true, false},
        {C::Cjab, true, true, false, false, true, false},   {C::Zoom, false, false, false, true, true, true},
        {C::Manual, false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        manager->SetConnectedNow(c.id, c.connected);
        manager->SetRowChecked(rowOf(c.id), true);
        click(C::Dexa);  // highlight another row first, so the next click only selects
        click(c.id);
        const ConnectionsPane& p = window.pane();
        const std::string what = std::string(connectionInfo(c.id).code) + (c.connected ? " connected" : "");
        EXPECT_EQ(p.connectShown, c.connectShown) << what;
        EXPECT_EQ(p.cancelShown, c.connectShown) << what;
        EXPECT_EQ(p.resetShown, c.resetShown) << what;
        // The enabled flags of hidden buttons are not asserted.
        if (!c.connectShown) continue;
        EXPECT_EQ(p.connectEnabled, c.connectEnabled) << what;
        EXPECT_EQ(p.cancelEnabled, c.cancelEnabled) << what;
        if (c.resetShown) {
            EXPECT_EQ(p.resetEnabled, c.resetEnabled) << what;
        }
    }
}

// A field's help replaces the row title. Zoom's Password click leaves the title "Zoom", so that
// field has no help there.
TEST_F(ConnectionsWindow, HelpTextsFollowTheFieldAndTheRow) {
    click(C::Sfb);
    window.textFieldClicked(F::Username);
    EXPECT_EQ(window.pane().title, "SFB Sign-in Id");
    EXPECT_EQ(window.pane().message, "manageconnections-skypeForBusiness-userName-validation");
    window.textFieldClicked(F::Domain);  // hidden on this row: no help
    EXPECT_EQ(window.pane().title, "SFB Sign-in Id");
    click(C::Cjab);
    EXPECT_EQ(window.pane().title, "Cisco Jabber");
    window.textFieldClicked(F::Username);
    EXPECT_EQ(window.pane().title, "Username");
    EXPECT_EQ(window.pane().message, "manageconnections-ciscoJabber-userName-validation");
    window.textFieldClicked(F::HttpBindingUrl);
    EXPECT_EQ(window.pane().title, "Http Binding Url");
    click(C::Zoom);
    window.textFieldClicked(F::Password);
    EXPECT_EQ(window.pane().title, "Zoom");
}

TEST_F(ConnectionsWindow, UncheckingAConnectedRowDisconnectsItAtOnce) {
    manager->SetRowChecked(rowOf(C::Cjab), true);
    manager->SetConnectedNow(C::Cjab, true);
    manager->SetTriedLastTime(C::Cjab, "Yes");
    click(C::Cjab);
    // The second click unchecks the connected Cjab row; this alone must disconnect it, set its
    // tried word to "No" and disable the pane.
    click(C::Cjab);
    EXPECT_EQ(ops->calls, std::vector<std::string>{"disconnect CJAB"});
    EXPECT_FALSE(manager->IsConnectedNow(C::Cjab));
    EXPECT_EQ(manager->triedLastTime(C::Cjab), "No");
    EXPECT_FALSE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().cancelEnabled);
    EXPECT_FALSE(window.pane().fieldEnabled[at(F::HttpBindingUrl)]);
}

TEST_F(ConnectionsWindow, ClosingWithoutOkPutsTheSelectionBackAndSaves) {
    click(C::Zoom);
    click(C::Zoom);
    ASSERT_EQ(manager->selectedWord(C::Zoom), "Yes");
    // Closing without OK puts Zoom's selected word back to "No" in the manager and in the
    // settings.
    EXPECT_TRUE(window.windowShouldClose());
    EXPECT_EQ(manager->selectedWord(C::Zoom), "No");
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "No");
    EXPECT_TRUE(window.isRowChecked(rowOf(C::Zoom))) << "the check stays until the next opening";
    // Reopening rebuilds the rows from the restored words and highlights row 0 again.
    window.OpenFromMenu();
    EXPECT_FALSE(window.isRowChecked(rowOf(C::Zoom)));
    EXPECT_TRUE(window.isRowHighlighted(0));

    // After OK the close box keeps what OK applied.
    click(C::Zoom);
    click(C::Zoom);
    window.buttonOk_Clicked();
    EXPECT_TRUE(window.windowShouldClose());
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "Yes");
}

TEST_F(ConnectionsWindow, OpeningFromTheMenuDisconnectsAnUncheckedConnectedFirstRow) {
    ASSERT_EQ(manager->connectionOnRow(0), C::Teams);
    manager->SetConnectedNow(C::Teams, true);
    // Row 0 holds Teams, connected but unchecked; opening disconnects it and stops the refresh.
    window.OpenFromMenu();
    EXPECT_FALSE(window.isRowChecked(0));
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"disconnect TEAMS", "stop refresh"}));
}

// Arguments to UpdateConnectionsList come in the order Skype for Business, Cjab, Manual, IVES,
// Dexa, Zoom, Teams.
TEST(ConnectionRows, DuplicateAndOutOfRangeStoredRows) {
    struct Case {
        const char* name;
        int sfb, cjab, manual, ives, dexa, zoom, teams;
        std::vector<C> rows;
    };
    // In the ties case, Skype for Business and Teams both claim row 0 and Cjab and Manual both
    // claim row 2; Skype for Business is placed before Teams and Cjab before Manual.
    const Case cases[] = {
        {"default", 1, 2, 6, 3, 4, 5, 0, {C::Teams, C::Sfb, C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual}},
        {"ties in title order",
         0,
         2,
         2,
         3,
         4,
         5,
         0,
         {C::Sfb, C::Teams, C::Cjab, C::Manual, C::IVES, C::Dexa, C::Zoom}},
        // Skype for Business out of range: the shorter list leaves the last row as it was.
        {"out of range",
         9,
         2,
         6,
         3,
         4,
         5,
         0,
         {C::Teams, C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual, C::Manual}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and settings, so no case sees another's rows.
        TempFolder folder;
        ConfigurationSettings settings(folder / "settings.json");
        ManageConnections manager(settings);
        manager.UpdateConnectionsList(c.sfb, c.cjab, c.manual, c.ives, c.dexa, c.zoom, c.teams);
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(manager.connectionOnRow(r), c.rows[r]) << c.name << " row " << r;
    }
}

TEST_F(ConnectionsWindowFixture, StoredDuplicateRowsLoadIntoSevenRows) {
    settings->Settings_WriteDefaultValues(Localizer());
    // Zoom's stored "0" collides with Teams' default row 0. Teams keeps row 0, Zoom follows on row
    // 1, Manual stays on row 6, and Zoom's "Yes" checks row 1.
    settings->StoreSettings_ZoomIndex("0");  // Teams is on 0 too
    settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
    settings->StoreSettings_ZoomSelected("Yes");
    manager->Initialize();
    EXPECT_EQ(manager->connectionOnRow(0), C::Teams);
    EXPECT_EQ(manager->connectionOnRow(1), C::Zoom);
    EXPECT_EQ(manager->connectionOnRow(6), C::Manual);
    EXPECT_TRUE(manager->IsRowChecked(1));
    EXPECT_FALSE(manager->IsRowChecked(0));
}

class SignIn : public ConnectionsWindow {
protected:
    // Checks the row directly and then selects it with one click. The row must not already be
    // highlighted, or the click would toggle the check off.
    void chooseChecked(C id) {
        manager->SetRowChecked(rowOf(id), true);
        click(id);
    }
};

// With no password, Connect shows the validation alert, stores no secret and calls no operation;
// the typed username is still kept in the manager.
TEST_F(SignIn, SfbConnectWithAnEmptyPasswordAlertsAndSavesNothing) {
    chooseChecked(C::Sfb);
    window.setFieldText(F::Username, "ann@example.org");
    window.buttonConnect_Clicked();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"manageconnections-validation"});
    EXPECT_EQ(alerts.shown().at(0).title, "Signalcast");
    EXPECT_FALSE(secrets->load("SFB", "signin"));
    EXPECT_EQ(manager->sfbUserName(), "ann@example.org");
    EXPECT_EQ(manager->sfbPassword(), "");
    EXPECT_TRUE(ops->calls.empty());
}

// The secret is stored as one joined record of username and password under "SFB" and "signin", and
// the settings credentials stay empty. The tried word is "Yes" in the manager but not yet in the
// settings; automatic connection is switched off before the connect call.
TEST_F(SignIn, SfbConnectStoresTheSecretAndTheWordLater) {
    chooseChecked(C::Sfb);
    window.setFieldText(F::Username, "ann@example.org");
    window.setFieldText(F::Password, "s3cret;pw");
    window.buttonConnect_Clicked();
    EXPECT_FALSE(settings->ReadSettings_SfbCredentials().has_value());
    EXPECT_EQ(secrets->load("SFB", "signin"), CredentialRecord::join({"ann@example.org", "s3cret;pw"}));
    EXPECT_FALSE(window.pane().connectEnabled);
    EXPECT_EQ(manager->triedLastTime(C::Sfb), "Yes");
    EXPECT_NE(settings->ReadSettings_SfbConnectionTriedLastTime(), "Yes")
        << "reaches the store at the next save";
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"auto SFB off", "connect SFB"}));
}

// Unlike Skype for Business, Cjab and Teams write their tried word to the settings right away.
// Teams connects with no fields filled.
TEST_F(SignIn, CjabAndTeamsConnectStoreTheWordAtOnce) {
    chooseChecked(C::Cjab);
    window.setFieldText(F::Domain, "example.org");
    window.setFieldText(F::Username, "ann");
    window.setFieldText(F::Password, "pw");
    window.setFieldText(F::HttpBindingUrl, "https://example.org/bind");
    window.buttonConnect_Clicked();
    EXPECT_EQ(settings->ReadSettings_CjabConnectionTriedLastTime(), "Yes");
    EXPECT_TRUE(secrets->load("CJAB", "signin").has_value());
    EXPECT_TRUE(window.pane().cancelEnabled);

    chooseChecked(C::Teams);
    window.buttonConnect_Clicked();
    EXPECT_FALSE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().resetEnabled);
    EXPECT_TRUE(window.pane().cancelEnabled);
    EXPECT_EQ(settings->ReadSettings_TeamsConnectionTriedLastTime(), "Yes");
    window.buttonReset_Clicked();
    EXPECT_EQ(ops->calls,
              (std::vector<std::string>{"connect CJAB", "auto TEAMS off", "connect TEAMS", "reset"}));
}

TEST_F(SignIn, SfbCancelFinishesOnTheMainLoopOnceTheEventLoopHasEnded) {
    chooseChecked(C::Sfb);
    manager->SetConnectedNow(C::Sfb, true);
    manager->SetTriedLastTime(C::Sfb, "Yes");
    ops->loopQuit = false;
    // Cancel records a pending disconnect and sets the tried word to "No" at once, but the
    // disconnect waits for the event loop to end.
    window.buttonCancelConnect_Clicked();
    EXPECT_TRUE(requests.isDisconnectPending(C::Sfb));
    EXPECT_EQ(manager->triedLastTime(C::Sfb), "No") << "the request stands at once";
    EXPECT_FALSE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().cancelEnabled);
    // 900 ms gives three loop checks, one every 300 ms, and the connection stays up while the loop
    // does not quit.
    loop->advance(std::chrono::milliseconds(900));
    EXPECT_EQ(ops->loopChecks, 3);
    EXPECT_TRUE(manager->IsConnectedNow(C::Sfb));
    ops->loopQuit = true;
    // Once the loop quits, the next 300 ms check finishes the disconnect and Connect is enabled
    // again.
    loop->advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(requests.isDisconnectPending(C::Sfb));
    EXPECT_FALSE(manager->IsConnectedNow(C::Sfb));
    EXPECT_TRUE(window.pane().connectEnabled);
    EXPECT_FALSE(window.pane().cancelEnabled);
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"auto SFB off", "disconnect SFB"}));
}

// A reconnect at start switches automatic connection on first, whether it then connects or not,
// so a failure shows no alert.
TEST_F(SignIn, ConnectIfRequiredSwitchesAutomaticConnectionOnThenNeedsEnabledYesAndValues) {
    struct Case {
        C id;
        bool enabled;
        const char* tried;
        bool values;
        bool connects;
    };
    // Skype for Business connects only when it is enabled, its tried word is "Yes" and both
    // sign-in values are set. Teams needs only the first two: it connects with empty values.
    for (const Case& c :
         {Case{C::Sfb, true, "Yes", true, true}, Case{C::Sfb, false, "Yes", true, false},
          Case{C::Sfb, true, "No", true, false}, Case{C::Sfb, true, "Yes", false, false},
          Case{C::Teams, true, "Yes", false, true}, Case{C::Teams, false, "Yes", false, false},
          Case{C::Teams, true, "No", false, false}}) {
        ops->calls.clear();
        manager->SetEnabled(c.id, c.enabled);
        manager->SetTriedLastTime(c.id, c.tried);
        // The values are set on every pass, Teams included, so a Teams case that connects with
        // empty values shows that it does not read them.
        manager->SetSfbSignInValues(c.values ? "ann" : "", c.values ? "pw" : "");
        if (c.id == C::Sfb) {
            requests.ConnectToSfbServerIfRequired();
        } else {
            requests.ConnectToTeamsServerIfRequired();
        }
        const std::string code = RecordingOperations::code(c.id);
        // "auto <code> on" is always expected first, followed by "connect <code>" only in the
        // cases that connect.
        std::vector<std::string> expected{"auto " + code + " on"};
        if (c.connects) expected.push_back("connect " + code);
        EXPECT_EQ(ops->calls, expected) << code << c.enabled << c.tried << c.values;
    }
}

}  // namespace
