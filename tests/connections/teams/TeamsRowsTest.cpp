// The Teams connection's five status rows: keys, status words, help keys, and the light each
// status reaches; and the Teams status words.
#include <gtest/gtest.h>

#include "connections/ConnectionsFixture.h"
#include "connections/page/ConnectionPageLogic.h"
#include "connections/page/PageProfile.h"
#include "connections/teams/TeamsStatusWords.h"

namespace {

// TeamsRows adds nothing to ConnectionsFixture; it only gives these fixture tests their own suite
// name.
class TeamsRows : public ConnectionsFixture {};

// Only whether each channel is above zero is compared, not its level; yellow, for example, expects
// red and green lit and blue dark.
struct Rgb {
    bool red, green, blue;
};

TEST_F(TeamsRows, EachRowHasItsKeysStatusWordHelpTextsAndLightLook) {
    // One entry per page row; the table's order must match the page rows, profile.statusValues and
    // gridStatuses, because the loop uses the same index i for all of them.
    struct Row {
        const char* label;
        const char* statusValue;
        GridStatus grid;
        const char* lightKey;  // slot 3
        const char* word;      // in the help keys
        const char* colour;
        Rgb rgb;
    };
    // Each row pairs a status word with the help word that builds its editor keys, e.g.
    // "DoNotDisturb" with "do-not-disturb".
    const Row rows[] = {
        {"teams-onCall",
         "OnCall",
         GridStatus::OnCall,
         "OnCallLight_Teams_Device3",
         "onCall",
         "color-red",
         {true, false, false}},
        {"teams-available",
         "Online",
         GridStatus::Available,
         "AvailableLight_Teams_Device3",
         "available",
         "color-green",
         {false, true, false}},
        {"teams-away",
         "Away",
         GridStatus::Away,
         "AwayLight_Teams_Device3",
         "away",
         "color-yellow",
         {true, true, false}},
        {"teams-busy",
         "Busy",
         GridStatus::Busy,
         "BusyLight_Teams_Device3",
         "busy",
         "color-purple",
         {true, false, true}},
        {"teams-do-not-disturb",
         "DoNotDisturb",
         GridStatus::DND,
         "DNDLight_Teams_Device3",
         "do-not-disturb",
         "color-blue",
         {false, false, true}},
    };
    const PageProfile& page = pageProfile(ConnectionId::Teams);
    const ConnectionProfile& profile = kTeamsProfile;
    // ASSERT stops the test before the loop reads entries 0 to 4 if either count differs from
    // five.
    ASSERT_EQ(page.rowCount, 5u);
    ASSERT_EQ(profile.statusValueCount, 5u);
    EXPECT_EQ(page.prefix, "teams-");
    EXPECT_EQ(profile.code(), "TEAMS");
    EXPECT_EQ(profile.family, &kTeamsStatusFamily);

    // The light is plugged in and the Teams connection switched on before the loop, because each
    // pass reads back what show(0) displays.
    plugLights({{4, "TEAMS"}});
    set->teams().EnableApplicationConnection();
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.label);
        // w feeds the seven editor help keys below; for the Busy row the flash key is
        // "teams-set-flash-busy".
        const std::string w = r.word;
        EXPECT_EQ(page.rowLabelKey(i), r.label);
        EXPECT_EQ(profile.statusValues[i], r.statusValue);
        // The light key comes from the row's grid status on slot 3; the Away row gives
        // "AwayLight_Teams_Device3".
        EXPECT_EQ(Key::grid(GridConnection::Teams, r.grid, GridAttribute::Light, 3)->name(), r.lightKey);
        EXPECT_EQ(gridStatuses(GridConnection::Teams).items[i], r.grid);
        // Busy are exactly OnCall, Busy and DoNotDisturb.
        EXPECT_EQ(profile.isBusyStatus(r.statusValue), i == 0 || i == 3 || i == 4);

        // The title and text keys are the row label plus "-alert" and "-alert-configure", e.g.
        // "teams-away-alert-configure".
        const HelpKeys row = RowHelpKeys(page, i);
        EXPECT_EQ(row.title, std::string(r.label) + "-alert");
        EXPECT_EQ(row.text, std::string(r.label) + "-alert-configure");
        // The volume key is "teams-set-ringtone-volume-" + w, not a plain "teams-set-volume-"
        // form.
        const std::pair<PageEditor, std::string> editors[] = {
            {PageEditor::Enabled, "teams-enable-" + w + "-alerts"},
            {PageEditor::Light, "teams-set-light-" + w},
            {PageEditor::Flash, "teams-set-flash-" + w},
            {PageEditor::Brightness, "teams-set-brightness-" + w},
            {PageEditor::Ringtone, "teams-set-ringtone-" + w},
            {PageEditor::Volume, "teams-set-ringtone-volume-" + w},
            {PageEditor::Ringmode, "teams-set-ringmode-" + w},
        };
        for (const auto& [editor, text] : editors) EXPECT_EQ(EditorHelpKeys(page, editor, i).text, text);

        // The row's look on slot 0 is what the light shows while Teams reports the row's status.
        setLook(set->teams(), r.grid, 0, r.colour);
        // The user status is set first and SetTeamsStatus runs after it; teamsCurrentStatus must
        // then report the row's status word.
        set->teams().SetUserStatus(r.statusValue);
        set->teams().SetTeamsStatus();
        EXPECT_EQ(set->teams().teamsCurrentStatus(), r.statusValue);
        // show(0) reads the same slot that setLook wrote just above, so the lit channels must be
        // those of the row's colour.
        const auto shown = show(0);
        EXPECT_TRUE(shown.on);
        EXPECT_EQ(shown.red > 0, r.rgb.red);
        EXPECT_EQ(shown.green > 0, r.rgb.green);
        EXPECT_EQ(shown.blue > 0, r.rgb.blue);
    }
}

// Idle and be-right-back words fold into Away, IdleBusy into Busy, and None into Offline;
// lower-case "busy", an unknown word and the empty word give no status at all.
TEST(TeamsStatusWords, PresenceWordsMapToTheFiveStatusesOrLeaveTheStatusAlone) {
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"OnCall", "OnCall"},    {"Online", "Online"},
        {"Away", "Away"},        {"IdleOnline", "Away"},
        {"BeRightBack", "Away"}, {"Busy", "Busy"},
        {"IdleBusy", "Busy"},    {"DoNotDisturb", "DoNotDisturb"},
        {"Offline", "Offline"},  {"None", "Offline"},
        {"busy", std::nullopt},  {"PresenceUnknown", std::nullopt},
        {"", std::nullopt},
    };
    // The word is streamed so that a failure names its input.
    for (const auto& [word, status] : cases) EXPECT_EQ(TeamsStatusForUserStatus(word), status) << word;
}

}  // namespace
