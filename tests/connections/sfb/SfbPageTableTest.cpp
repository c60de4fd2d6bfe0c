// The Skype for Business connection without network: its page rows and keys, the look of each
// status, how the server's words move the status and the lights, whose status a shared light shows,
// and its 175 stored light settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "connections/ConnectionsFixture.h"
#include "connections/page/ConnectionPageLogic.h"
#include "connections/page/PageProfile.h"
#include "core/SettingsKey.h"
#include "core/VirtualClock.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"

namespace {

using C = ConnectionId;

// Fixture for the SFB connection; word() feeds it server words the same way the connection thread
// does.
class SfbPageTable : public ConnectionsFixture {
protected:
    SfbApp& sfb() { return set->sfb(); }
    // A server word as the connection thread hands it over.
    void word(const std::string& w) {
        // The raw word is stored first, and only then does SetSfbStatus map it. Every status, busy
        // and report check below follows this pair of calls.
        sfb().SetsfbUserStatus(w);
        sfb().SetSfbStatus();
    }
};

// Records only whether each channel is lit, not its level, so looks are compared by colour alone.
struct Rgb {
    bool red, green, blue;
};

// Any level above 0 counts as lit.
Rgb rgbOf(const hid::sim::LightShow& s) { return {s.red > 0, s.green > 0, s.blue > 0}; }
bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Each status row is checked against the page profile, the status profile, the light block, the
// key grammar and the help keys, and then by driving the connection with that row's server word.
TEST_F(SfbPageTable, RowsKeysHelpTextsAndTheLookOfEachStatus) {
    struct Row {
        const char* label;
        const char* icon;
        const char* status;  // the connection status the row's settings are shown for
        GridStatus grid;
        const char* lightKey;    // the row's colour key of light slot 3
        const char* word;        // the row's word in the help keys
        const char* serverWord;  // a server word that gives the status
        const char* colour;
        Rgb rgb;
    };
    // The array order must match the page: the loop uses the array index as the row index, the
    // status index and the light-block row all at once.
    const Row rows[] = {
        {"sfb-onCall",
         "Activity_OnCall",
         "OnCall",
         GridStatus::OnCall,
         "OnCallLight_Sfb_Device3",
         "onCall",
         "OnCall",
         "color-red",
         {true, false, false}},
        {"sfb-available",
         "Activity_Available",
         "Online",
         GridStatus::Available,
         "AvailableLight_Sfb_Device3",
         "available",
         "Online",
         "color-green",
         {false, true, false}},
        {"sfb-away",
         "Activity_Away",
         "Away",
         GridStatus::Away,
         "AwayLight_Sfb_Device3",
         "away",
         "BeRightBack",
         "color-yellow",
         {true, true, false}},
        {"sfb-busy",
         "Activity_Busy",
         "Busy",
         GridStatus::Busy,
         "BusyLight_Sfb_Device3",
         "busy",
         "IdleBusy",
         "color-blue",
         {false, false, true}},
        {"sfb-do-not-disturb",
         "Activity_DoNoDisturb",
         "DoNotDisturb",
         GridStatus::DND,
         "DNDLight_Sfb_Device3",
         "do-not-disturb",
         "DoNotDisturb",
         "color-purple",
         {true, false, true}},
    };
    const PageProfile& page = pageProfile(C::Sfb);
    ASSERT_EQ(page.rowCount, 5u);
    ASSERT_EQ(kSfbProfile.statusValueCount, 5u);
    EXPECT_EQ(page.prefix, "sfb-");
    EXPECT_EQ(kSfbProfile.code(), "SFB");
    const HelpKeys identify = IdentifyHelpKeys(page);
    EXPECT_EQ(identify.title, "sfb-identify-device");
    EXPECT_EQ(identify.text, "sfb-flash-green");

    // Slot 0 holds one light carrying only SFB. Every row's look is set on slot 0 before the
    // connection is enabled.
    plugLights({{DeviceTypeCode(4), "SFB"}});
    for (const Row& r : rows) setLook(sfb(), r.grid, 0, r.colour);
    sfb().EnableApplicationConnection();
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.label);
        const std::string w = r.word;
        EXPECT_EQ(page.rowLabelKey(i), r.label);
        EXPECT_EQ(page.rows[i].icon, r.icon);
        EXPECT_EQ(kSfbProfile.statusValues[i], r.status);
        EXPECT_EQ(kSfbStatusLightBlock.rowForServedStatus(r.status), static_cast<std::size_t>(i));
        EXPECT_EQ(Key::grid(GridConnection::Sfb, r.grid, GridAttribute::Light, 3)->name(), r.lightKey);
        // Rows 0, 3 and 4 (OnCall, Busy, DoNotDisturb) are the busy statuses.
        EXPECT_EQ(kSfbProfile.isBusyStatus(r.status), i == 0 || i == 3 || i == 4);

        const HelpKeys row = RowHelpKeys(page, i);
        EXPECT_EQ(row.title, std::string(r.label) + "-alert");
        EXPECT_EQ(row.text, std::string(r.label) + "-alert-configure");
        // Seven editors, each with a text key built from the row's word, e.g. the away row's light
        // editor text is sfb-set-light-away.
        const struct {
            PageEditor editor;
            std::string title, text;
        } editors[] = {
            {PageEditor::Enabled, "sfb-title-enabled", "sfb-enable-" + w + "-alerts"},
            {PageEditor::Light, "light-value", "sfb-set-light-" + w},
            {PageEditor::Flash, "flash-value", "sfb-set-flash-" + w},
            {PageEditor::Brightness, "brightness-value", "sfb-set-brightness-" + w},
            {PageEditor::Ringtone, "ringtone-value", "sfb-set-ringtone-" + w},
            {PageEditor::Volume, "volume-value", "sfb-set-ringtone-volume-" + w},
            {PageEditor::Ringmode, "ringmode-value", "sfb-set-ringmode-" + w},
        };
        for (const auto& e : editors) {
            const HelpKeys keys = EditorHelpKeys(page, e.editor, i);
            EXPECT_EQ(keys.title, e.title);
            EXPECT_EQ(keys.text, e.text);
        }

        // The row's look is what a light carrying only SFB shows while the server reports the status.
        word(r.serverWord);
        // ASSERT stops the loop here, because the light checks that follow mean nothing if the
        // word mapped to another status.
        ASSERT_EQ(sfb().sfbCurrentStatus(), r.status);
        EXPECT_TRUE(show(0).on);
        EXPECT_TRUE(rgbOf(show(0)) == r.rgb);
    }
    // Signing out shows "Offline": the light goes dark.
    sfb().SetUserStatusOffline(false);
    EXPECT_FALSE(show(0).on);
}

// Each expected name is status + attribute + _Sfb_Device + slot, e.g. Away, Light and slot 3 give
// AwayLight_Sfb_Device3, the same key the first test checks.
TEST_F(SfbPageTable, KeysOrdersAndValueLists) {
    // 5 statuses x 7 attributes x 5 lights, each spelt by the key grammar, none twice.
    const char* const statuses[] = {"OnCall", "Available", "Away", "Busy", "DND"};
    const char* const attributes[] = {"Enabled", "Light",  "Brightness", "FlashSpeed",
                                      "Sound",   "Volume", "RingMode"};
    ASSERT_EQ(Key::gridBlockSize(GridConnection::Sfb), 175u);
    std::set<std::string> names;
    for (int slot = 0; slot < 5; ++slot)
        for (int s = 0; s < 5; ++s)
            for (int a = 0; a < 7; ++a) {
                // Depends on the order of gridStatuses (OnCall, Available, Away, Busy, DND) and of
                // the first seven GridAttribute values (Enabled, Light, Brightness, FlashSpeed,
                // Sound, Volume, RingMode), because the indices s and a pick each spelling.
                const auto key = Key::grid(GridConnection::Sfb, gridStatuses(GridConnection::Sfb).items[s],
                                           static_cast<GridAttribute>(a), slot);
                ASSERT_TRUE(key);
                const std::string expected =
                    std::string(statuses[s]) + attributes[a] + "_Sfb_Device" + std::to_string(slot);
                EXPECT_EQ(key->name(), expected);
                names.insert(std::string(key->name()));
            }
    // The set holds only distinct names, so a size of 175 proves no two cells share a key.
    EXPECT_EQ(names.size(), 175u);
    // InMeeting is not an SFB status, so it has no key.
    EXPECT_FALSE(Key::grid(GridConnection::Sfb, GridStatus::InMeeting, GridAttribute::Light, 0));

    const PageProfile& page = pageProfile(C::Sfb);
    // Every list is compared in order, so reordering one in the profile changes these
    // expectations.
    EXPECT_EQ(std::vector<C>(page.disconnectReapply().begin(), page.disconnectReapply().end()),
              (std::vector<C>{C::Sfb, C::Cjab, C::Teams, C::Zoom, C::IVES, C::Dexa}));
    EXPECT_EQ(std::vector<C>(page.identifyOrder.begin(), page.identifyOrder.end()),
              (std::vector<C>{C::Sfb, C::Cjab, C::Manual, C::IVES, C::Teams, C::Dexa, C::Zoom}));
    EXPECT_EQ(std::vector<C>(page.activeOffReapply().begin(), page.activeOffReapply().end()),
              (std::vector<C>{C::Teams, C::Cjab, C::IVES, C::Dexa, C::Zoom}));
    EXPECT_EQ(std::vector<C>(kSfbProfile.others.begin(), kSfbProfile.others.end()),
              (std::vector<C>{C::Teams, C::Cjab, C::Dexa, C::IVES, C::Zoom}));
    EXPECT_FALSE(kSfbProfile.offlineSharesInAllLightsUpdate);

    // The page's lists, in the order the editors offer them (key texts stand for localised ones).
    using L = LightValueLists::List;
    // Each list is checked in full and in its offered order.
    const LightValueLists& lists = sfb().valueLists();
    EXPECT_EQ(lists.deviceFunctionEnabledValues(), (L{"Yes", "No"}));
    EXPECT_EQ(lists.deviceFunctionLightValues(),
              (L{"color-red", "color-orange", "color-yellow", "color-green", "color-blue", "color-purple",
                 "color-noColor"}));
    EXPECT_EQ(lists.deviceFunctionFlashValues(),
              (L{"flash-value-high", "flash-value-medium", "flash-value-low", "flash-value-noFlash"}));
    EXPECT_EQ(lists.deviceFunctionBrightnessValues(), (L{"brightness-value-full", "brightness-value-dim"}));
    EXPECT_EQ(lists.deviceFunctionRingToneValues(),
              (L{"Standard", "Ringading", "Invader", "Crystal", "Millepede", "Azure", "Cogi", "Techzor",
                 "Freedom", "Circuit", "No Tone"}));
    EXPECT_EQ(lists.deviceFunctionRingModeValues(),
              (L{"ringmode-value-playOnce", "ringmode-value-repeat", "ringmode-value-off"}));
}

// Each server word maps to a status and busy flag; the lights hear of it only when the status
// changed. Steps run in order, each from the state the one before left.
TEST_F(SfbPageTable, ServerWordsMoveTheStatusAndOnlyAChangeReachesTheLights) {
    plugLights({{DeviceTypeCode(4), "SFB"}});
    for (GridStatus s :
         {GridStatus::OnCall, GridStatus::Available, GridStatus::Away, GridStatus::Busy, GridStatus::DND})
        setLook(sfb(), s, 0, "color-green");
    sfb().EnableApplicationConnection();

    // A disconnect before any connection has run: "Offline" as before, nothing sent.
    std::size_t reports = reportsTo(0);
    // Sent before any server word, while the status is already Offline, so the report count must
    // not change.
    sfb().SetUserStatusOffline(false);
    EXPECT_EQ(sfb().sfbCurrentStatus(), "Offline");
    EXPECT_EQ(reportsTo(0), reports);

    // previous is always the status just before the word, even when the word changes nothing. sent
    // is true exactly when current differs from that status, e.g. IdleOnline after Away keeps Away
    // and sends nothing, while None after DoNotDisturb gives Offline and sends.
    const struct {
        const char* word;
        const char* current;
        const char* previous;
        bool busy;
        bool sent;
    } steps[] = {
        {"Online", "Online", "Offline", false, true},
        {"OnCall", "OnCall", "Online", true, true},
        {"Away", "Away", "OnCall", false, true},
        {"IdleOnline", "Away", "Away", false, false},
        {"BeRightBack", "Away", "Away", false, false},
        {"IdleBusy", "Busy", "Away", true, true},
        {"Busy", "Busy", "Busy", true, false},
        {"Unknown", "Busy", "Busy", true, false},
        {"", "Busy", "Busy", true, false},
        {"busy", "Busy", "Busy", true, false},
        {"DoNotDisturb", "DoNotDisturb", "Busy", true, true},
        {"None", "Offline", "DoNotDisturb", false, true},
        {"Offline", "Offline", "Offline", false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.word);
        reports = reportsTo(0);
        word(s.word);
        EXPECT_EQ(sfb().sfbCurrentStatus(), s.current);
        EXPECT_EQ(sfb().sfbPreviousStatus(), s.previous);
        EXPECT_EQ(sfb().bSfbStatusBusy(), s.busy);
        EXPECT_EQ(sfb().sfbUserStatus(), s.word) << "the raw word is kept as given";
        EXPECT_EQ(reportsTo(0) > reports, s.sent);
        // Every look is green, so only on or off is checked here: Offline alone leaves the light
        // dark.
        EXPECT_EQ(show(0).on, std::string(s.current) != "Offline");
    }
}

// Whose status Skype for Business' light updates put on a light, with Teams, Cisco Jabber and Zoom
// as the others. Every look is distinct: Skype for Business Online green and Busy yellow, Teams
// Busy blue and Online red, Cisco Jabber on call red, Zoom in a meeting purple.
TEST_F(SfbPageTable, SharedLightsShowWhomTheSkypeForBusinessRuleChooses) {
    plugLights({{DeviceTypeCode(4), "SFB"}});
    setLook(sfb(), GridStatus::Available, 0, "color-green");
    setLook(sfb(), GridStatus::Busy, 0, "color-yellow");
    setLook(set->teams(), GridStatus::Busy, 0, "color-blue");
    setLook(set->teams(), GridStatus::Available, 0, "color-red");
    setLook(set->cjab(), GridStatus::OnCall, 0, "color-red");
    setLook(set->zoom(), GridStatus::InMeeting, 0, "color-purple");

    // The state applied to one connection; by default it is switched off, Offline and unmarked
    // (mark sets high priority).
    struct Party {
        bool on = false;
        const char* status = "Offline";
        bool mark = false;
    };
    // codes is the comma list set as the light's connected application; shows names the expected
    // outcome.
    struct Case {
        const char* name;
        const char* codes;
        Party sfb;
        Party teams, cjab, zoom;
        const char* shows;  // "nothing", "dark" or the colour expected
    };
    // As the cases show: a busy other beats SFB's non-busy status, TEAMS and CJAB each beat ZOOM
    // whatever the list order, a marked online party is chosen, and SFB's own busy status wins. An
    // offline SFB sends nothing on a shared light unless it holds the mark.
    const Case cases[] = {
        {"own light, offline", "SFB", {true, "Offline", false}, {}, {}, {}, "dark"},
        {"own light, offline with the mark", "SFB", {true, "Offline", true}, {}, {}, {}, "dark"},
        {"shared, offline without the mark",
         "TEAMS,SFB",
         {true, "Offline", false},
         {true, "Busy"},
         {},
         {},
         "nothing"},
        {"shared, offline with the mark, nobody busy",
         "TEAMS,SFB",
         {true, "Offline", true},
         {true, "Online"},
         {},
         {},
         "dark"},
        {"shared, offline with the mark, Teams busy",
         "TEAMS,SFB",
         {true, "Offline", true},
         {true, "Busy"},
         {},
         {},
         "blue"},
        {"Teams busy", "TEAMS,SFB", {true, "Online", false}, {true, "Busy"}, {}, {}, "blue"},
        {"Teams busy but switched off",
         "TEAMS,SFB",
         {true, "Online", false},
         {false, "Busy"},
         {},
         {},
         "green"},
        {"candidate order, not list order",
         "SFB,ZOOM,TEAMS",
         {true, "Online", false},
         {true, "Busy"},
         {},
         {true, "InMeeting"},
         "blue"},
        {"Cisco Jabber before Zoom",
         "SFB,ZOOM,CJAB",
         {true, "Online", false},
         {},
         {true, "OnCall"},
         {true, "InMeeting"},
         "red"},
        {"Teams holds the mark", "TEAMS,SFB", {true, "Online", false}, {true, "Online", true}, {}, {}, "red"},
        {"Skype for Business holds the mark",
         "TEAMS,SFB",
         {true, "Online", true},
         {true, "Online"},
         {},
         {},
         "green"},
        {"own busy beats a busy other", "TEAMS,SFB", {true, "Busy", false}, {true, "Busy"}, {}, {}, "yellow"},
        {"switched off", "SFB", {false, "Busy", true}, {}, {}, {}, "nothing"},
        {"NOAPP", "NOAPP", {true, "Busy", true}, {}, {}, {}, "nothing"},
        {"empty list", "", {true, "Busy", true}, {}, {}, {}, "nothing"},
    };
    // Maps a colour name from shows to its lit channels: yellow is red and green together, purple
    // is red and blue.
    const std::pair<std::string, Rgb> colours[] = {{"green", {false, true, false}},
                                                   {"yellow", {true, true, false}},
                                                   {"blue", {false, false, true}},
                                                   {"red", {true, false, false}},
                                                   {"purple", {true, false, true}}};
    // Toggles the connection only when its enabled state differs, then sets the status, a busy
    // flag taken from the profile, and the mark.
    const auto apply = [](TableConnection& c, const Party& p) {
        if (p.on && !c.bAppConnectionEnabled()) c.EnableApplicationConnection();
        if (!p.on && c.bAppConnectionEnabled()) c.DisableApplicationConnection();
        c.SetCurrentStatus(p.status);
        c.SetbStatusBusy(c.profile().isBusyStatus(p.status));
        c.SetbIsHighPriority(p.mark);
    };
    for (const Case& c : cases) {
        // The all-lights update and the one-light update follow the same rule for this connection.
        for (const bool allLights : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (allLights ? " (all lights)" : " (one light)"));
            // Clears every connection's mark so none carries over from the previous case or pass.
            for (PresenceSource* other : set->all()) other->SetbIsHighPriority(false);
            apply(set->teams(), c.teams);
            apply(set->cjab(), c.cjab);
            apply(set->zoom(), c.zoom);
            apply(sfb(), c.sfb);
            // Something else on the light first, so a reset or a colour shows as a change.
            mainWindow.slots[0]->SetConnectedApplication("SFB");
            sfb().SetCurrentStatus("Online");
            sfb().SetbStatusBusy(false);
            mainWindow.slots[0]->UpdateKelsaForSfbStatus("Online");
            ASSERT_TRUE(show(0).on);
            mainWindow.slots[0]->SetConnectedApplication(c.codes);
            // Applied again because the priming just above overwrote SFB's status and busy flag.
            apply(sfb(), c.sfb);

            const std::size_t reports = reportsTo(0);
            if (allLights)
                sfb().UpdateKelsaForSfbStatusForAllDevicesConfigured();
            else
                sfb().UpdateKelsaForSfbStatusForSelectedDevice(0);
            const std::string shows = c.shows;
            // nothing means no new report reached slot 0, so the primed look stays as it was.
            if (shows == "nothing") {
                EXPECT_EQ(reportsTo(0), reports);
                continue;
            }
            EXPECT_GT(reportsTo(0), reports);
            if (shows == "dark") {
                EXPECT_FALSE(show(0).on);
                continue;
            }
            EXPECT_TRUE(show(0).on);
            // Looks up the expected colour; a shows value missing from the table fails the ASSERT
            // below.
            const auto* expected = std::find_if(std::begin(colours), std::end(colours),
                                                [&](const auto& entry) { return entry.first == shows; });
            ASSERT_NE(expected, std::end(colours));
            EXPECT_TRUE(rgbOf(show(0)) == expected->second) << "expected " << shows;
        }
    }
}

// The 175 keys travel to and from their own cell: table by status word, row by light, column by
// attribute (FlashSpeed column 2, Brightness column 3).
TEST_F(SfbPageTable, EveryStoredKeyComesBackToItsOwnCell) {
    // Column order differs from GridAttribute order: Brightness comes before FlashSpeed in the
    // enum, yet FlashSpeed sits in column 2 and Brightness in column 3.
    const struct {
        GridAttribute attribute;
        int column;
    } columns[] = {{GridAttribute::Enabled, 0},    {GridAttribute::Light, 1}, {GridAttribute::FlashSpeed, 2},
                   {GridAttribute::Brightness, 3}, {GridAttribute::Sound, 4}, {GridAttribute::Volume, 5},
                   {GridAttribute::RingMode, 6}};
    // Visits all 175 keys, 5 slots x 5 statuses x 7 columns, passing each one's status, slot,
    // column and key.
    const auto forEachKey = [&](auto f) {
        for (int slot = 0; slot < 5; ++slot)
            for (GridStatus s : gridStatuses(GridConnection::Sfb))
                for (const auto& c : columns)
                    f(s, slot, c.column, *Key::grid(GridConnection::Sfb, s, c.attribute, slot));
    };
    // Each stored value names its own key, so a value read into the wrong cell shows which key it
    // came from.
    forEachKey([&](GridStatus, int, int, Key key) { settings->store(key, "v:" + std::string(key.name())); });

    sfb().GetSfbConfigurationSettings();
    forEachKey([&](GridStatus s, int slot, int column, Key key) {
        EXPECT_EQ(sfb().statusFunction(s, slot, column), "v:" + std::string(key.name()));
    });
    // A second path into the block: slot 2 with status index 4 (DND) must hold the DND keys of
    // Device2.
    EXPECT_EQ(sfb().tempBrightnessLevel(2, 4), "v:DNDBrightness_Sfb_Device2");
    EXPECT_EQ(sfb().tempFlashSpeedValue(2, 4), "v:DNDFlashSpeed_Sfb_Device2");

    forEachKey([&](GridStatus s, int slot, int column, Key key) {
        ASSERT_TRUE(sfb().block().setCell(s, slot, column, "w:" + std::string(key.name())));
    });
    // Empties one cell (Busy, slot 3, Enabled), which the save must then leave without any key.
    ASSERT_TRUE(sfb().block().setCell(GridStatus::Busy, 3, kColumnEnabled, std::nullopt));
    ASSERT_TRUE(sfb().SaveConfigSettingsSfb());
    ASSERT_TRUE(settings->flush());
    // Resets the in-memory block only; the file written by flush keeps the saved values.
    sfb().InitializeVariables();
    EXPECT_FALSE(sfb().SaveConfigSettingsSfb()) << "start values again: nothing stored until read";
    // A fresh reader on the same file, so the checks see what reached the file rather than the
    // in-memory settings.
    ConfigurationSettings reopened(settings->file());
    forEachKey([&](GridStatus s, int slot, int column, Key key) {
        if (s == GridStatus::Busy && slot == 3 && column == kColumnEnabled)
            EXPECT_FALSE(reopened.read(key).has_value()) << "a cell without a value stores none";
        else
            EXPECT_EQ(reopened.read(key), "w:" + std::string(key.name()));
    });
}

// A status whose Enabled key was never written leaves the light as it was.
TEST_F(SfbPageTable, AStatusWithoutItsEnabledKeyLeavesTheLightAlone) {
    // Slots 0 and 3 carry SFB, slots 1 and 2 NOAPP; only slot 3's keys are stored.
    plugLights({{DeviceTypeCode(4), "SFB"},
                {DeviceTypeCode(4), "NOAPP"},
                {DeviceTypeCode(4), "NOAPP"},
                {DeviceTypeCode(4), "SFB"}});
    const auto key = [](GridStatus s, GridAttribute a) { return *Key::grid(GridConnection::Sfb, s, a, 3); };
    settings->store(key(GridStatus::Away, GridAttribute::Enabled), "Yes");
    settings->store(key(GridStatus::Away, GridAttribute::Light), "color-yellow");
    settings->store(key(GridStatus::Away, GridAttribute::FlashSpeed), "flash-value-noFlash");
    settings->store(key(GridStatus::Away, GridAttribute::Brightness), "brightness-value-full");
    // Busy gets a light colour but no Enabled key, so after reading, its Enabled cell holds no
    // value.
    settings->store(key(GridStatus::Busy, GridAttribute::Light), "color-red");
    sfb().GetSfbConfigurationSettings();
    EXPECT_FALSE(sfb().block().cell(GridStatus::Busy, 3, kColumnEnabled).has_value());
    sfb().EnableApplicationConnection();
    word("Away");
    // Away's stored look, yellow, is on slot 3 before the Busy word arrives.
    ASSERT_TRUE(rgbOf(show(3)) == (Rgb{true, true, false}));
    word("Busy");
    EXPECT_EQ(sfb().sfbCurrentStatus(), "Busy");
    EXPECT_TRUE(show(3).on);
    // The status did move to Busy, but without an Enabled value nothing reaches slot 3.
    EXPECT_TRUE(rgbOf(show(3)) == (Rgb{true, true, false})) << "still the away look";
}

// The page's Connect and Disconnect on a light Teams holds, and its Active box: what each stores,
// and which connections show their status again afterwards.
TEST_F(SfbPageTable, ConnectDisconnectAndActiveOnTheSkypeForBusinessPage) {
    // Slot 0 carries TEAMS, slot 1 SFB, slot 2 CJAB.
    plugLights({{DeviceTypeCode(4), "TEAMS"}, {DeviceTypeCode(4), "SFB"}, {DeviceTypeCode(4), "CJAB"}});
    settings->Settings_WriteDefaultValues(Localizer());
    sfb().GetSfbConfigurationSettings();
    set->teams().GetConfigurationSettings();
    set->cjab().GetConfigurationSettings();
    setLook(sfb(), GridStatus::Available, 0, "color-green");
    setLook(set->teams(), GridStatus::Busy, 0, "color-blue");
    setLook(set->cjab(), GridStatus::Away, 2, "color-yellow");
    manager->EnableSfb();
    sfb().EnableApplicationConnection();
    word("Online");
    set->teams().EnableApplicationConnection();
    set->teams().SetCurrentStatus("Busy");
    set->teams().SetbStatusBusy(true);
    set->cjab().EnableApplicationConnection();
    set->cjab().SetCurrentStatus("Away");

    VirtualClock clock;
    RecordingAlerts alerts;
    ConnectionPageLogic page(C::Sfb, {*set, *manager, mainWindow, clock, *loop, alerts, KeyAsText});
    page.UpdateUi();
    ASSERT_EQ(page.state().selectedLight, 0);
    ASSERT_EQ(page.state().connectTitle, "Connect");
    // Reads the slot's five Enabled keys in gridStatuses order; an unwritten key reads as nullopt,
    // not as No.
    const auto enabled = [&](int slot) {
        std::vector<std::optional<std::string>> out;
        for (GridStatus s : gridStatuses(GridConnection::Sfb))
            out.push_back(settings->read(*Key::grid(GridConnection::Sfb, s, GridAttribute::Enabled, slot)));
        return out;
    };
    using Words = std::vector<std::optional<std::string>>;
    const Words yes(5, "Yes"), no(5, "No");
    ASSERT_EQ(enabled(0), no);

    // Connect: the light carries both; every light carrying SFB is enabled for all five statuses and
    // stored; the light shows the busy Teams status.
    page.clickConnect();
    // Connect appends SFB to the selected light's list, turning TEAMS into TEAMS,SFB.
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "TEAMS,SFB");
    EXPECT_EQ(page.state().connectTitle, "Disconnect");
    EXPECT_EQ(mainWindow.deviceSaves, 1);
    EXPECT_EQ(enabled(0), yes);
    EXPECT_EQ(enabled(1), yes);
    // Slot 2 carries only CJAB, so its entries stay No.
    EXPECT_EQ(enabled(2), no);
    // Blue is the busy TEAMS status: a busy other beats SFB Online, as in the shared-light cases.
    EXPECT_TRUE(rgbOf(show(0)) == (Rgb{false, false, true}));

    // Disconnect: the light goes back to Teams alone, its entries are "No", and Teams, switched on,
    // shows its status there again.
    page.clickConnect();
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "TEAMS");
    EXPECT_EQ(page.state().connectTitle, "Connect");
    EXPECT_EQ(mainWindow.deviceSaves, 2);
    EXPECT_EQ(enabled(0), no);
    EXPECT_EQ(enabled(1), yes) << "a light still carrying SFB keeps its entries";
    EXPECT_TRUE(show(0).on);
    EXPECT_TRUE(rgbOf(show(0)) == (Rgb{false, false, true}));

    // Active off: Skype for Business' own light goes dark; of the others only those not "Offline"
    // show their status again (Cisco Jabber away, not Teams offline).
    set->teams().SetCurrentStatus("Offline");
    set->teams().SetbStatusBusy(false);
    // Slot 2 is reset first, so the yellow checked afterwards has to come from Active off.
    mainWindow.slots[2]->ResetDovovidaza();
    // Slot 0 now carries only TEAMS, and TEAMS is Offline, so Active off must send nothing there.
    const std::size_t teamsReports = reportsTo(0);
    page.clickActive(false);
    EXPECT_FALSE(manager->IsSkypeForBusinessEnabled());
    EXPECT_FALSE(sfb().bAppConnectionEnabled());
    EXPECT_FALSE(show(1).on);
    EXPECT_EQ(reportsTo(0), teamsReports);
    EXPECT_TRUE(rgbOf(show(2)) == (Rgb{true, true, false}));
    EXPECT_EQ(sfb().sfbCurrentStatus(), "Online") << "switching off keeps the status";
}

// Every row selection with a light chosen and the settings read is written to the system log,
// the empty selection as -1; without a chosen light nothing is.
TEST_F(SfbPageTable, RowSelectionsAreLoggedOnlyWithALightChosen) {
    // The recording log is installed for the test's scope, so the page's selection lines land in
    // it.
    auto log = std::make_shared<RecordingSystemLog>();
    ScopedProcessWide<SystemLog> installed{log};
    plugLights({{DeviceTypeCode(4), "SFB"}});
    sfb().GetSfbConfigurationSettings();
    VirtualClock clock;
    RecordingAlerts alerts;
    ConnectionPageLogic page(C::Sfb, {*set, *manager, mainWindow, clock, *loop, alerts, KeyAsText});
    // UpdateUi itself logs rows 1 and then 0; the explicit calls add rows 3 and -1.
    page.UpdateUi();
    page.selectRow(3);
    page.selectRow(-1);
    EXPECT_EQ(page.state().selectedRow, -1);
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"Selected row 1", "Selected row 0", "Selected row 3",
                                                      "Selected row -1"}));
    log->clear();
    // With no light chosen, a row selection logs nothing and leaves selectedRow at -1.
    page.chooseLight(-1);
    page.selectRow(2);
    EXPECT_TRUE(log->lines().empty());
    EXPECT_EQ(page.state().selectedRow, -1) << "the selection handling stopped before storing the row";
}

}  // namespace
