#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

#include "connections/ConnectionsFixture.h"
#include "connections/page/ConnectionCodeList.h"
#include "connections/page/ConnectionPageLogic.h"
#include "support/Eventually.h"
#include "support/RecordingAlerts.h"

namespace {

using E = PageEditor;
using namespace std::chrono_literals;

// The texts the value lists and the lights agree on; every other key stands for itself.
std::string PageText(std::string_view key) {
    if (key == "ringtone-noTone") return "No Tone";
    if (key == "ringtone-tone") return "Tone";
    return std::string(key);
}

constexpr const char* kNoTone = "No Tone";
constexpr const char* kOff = "ringmode-value-off";
constexpr const char* kOnce = "ringmode-value-playOnce";
constexpr const char* kRepeat = "ringmode-value-repeat";

class PageLogicTest : public ConnectionsFixture {
protected:
    PageLogicTest() : ConnectionsFixture(PageText) {}
    PageLogicTest(VirtualClock::Mode lightClockMode, LightWorker::Handoff handoff)
        : ConnectionsFixture(PageText, lightClockMode, handoff) {}
    ~PageLogicTest() override { pages_.clear(); }

    ConnectionPageLogic& page(ConnectionId id) {
        auto& p = pages_[id];
        if (!p)
            p = std::make_unique<ConnectionPageLogic>(
                id, ConnectionPageLogic::Services{*set, *manager, mainWindow, pageClock, *loop, alerts,
                                                  PageText});
        return *p;
    }

    // Every status row of the Teams tables for a slot: enabled, green, no flash, full, silent.
    void primeTeams(int slot) {
        TeamsApp& teams = set->teams();
        teams.GetConfigurationSettings();
        for (GridStatus s : {GridStatus::OnCall, GridStatus::Available, GridStatus::Away, GridStatus::Busy,
                             GridStatus::DND}) {
            StatusLightBlock& b = teams.block();
            ASSERT_TRUE(b.setCell(s, slot, kColumnEnabled, "Yes"));
            ASSERT_TRUE(b.setCell(s, slot, kColumnLight, "color-green"));
            ASSERT_TRUE(b.setCell(s, slot, kColumnFlashSpeed, "flash-value-noFlash"));
            ASSERT_TRUE(b.setCell(s, slot, kColumnBrightness, "brightness-value-full"));
            ASSERT_TRUE(b.setCell(s, slot, kColumnSound, kNoTone));
            ASSERT_TRUE(b.setCell(s, slot, kColumnVolume, "0 %"));
            ASSERT_TRUE(b.setCell(s, slot, kColumnRingMode, kOff));
        }
        ASSERT_TRUE(teams.SaveConfigSettings());
        teams.GetConfigurationSettings();  // the remembered brightness and flash follow the cells
    }
    std::string teamsCell(GridStatus s, int slot, int column) {
        return set->teams().block().cell(s, slot, column).value_or("<none>");
    }
    std::optional<std::string> stored(Key key) { return settings->read(key); }

    // A Teams page on one light of `type` carrying TEAMS, the connection on and "Online" (row 1 on show).
    ConnectionPageLogic& teamsPageOn(DeviceTypeCode type) {
        plugLights({{type, "TEAMS"}});
        primeTeams(0);
        manager->EnableTeams();
        set->teams().EnableApplicationConnection();
        set->teams().SetCurrentStatus("Online");
        ConnectionPageLogic& p = page(ConnectionId::Teams);
        p.UpdateUi();
        return p;
    }

    // The manual page on one light of `type` carrying MANUAL, the manual connection on.
    ConnectionPageLogic& manualPageOn(DeviceTypeCode type) {
        plugLights({{type, "MANUAL"}});
        settings->Settings_WriteDefaultValues(Localizer());
        set->manual().GetConfigurationSettings();
        ConnectionPageLogic& p = page(ConnectionId::Manual);
        p.UpdateUi();
        p.clickActive(true);
        p.RefreshActivityTable();
        return p;
    }

    // A table connection's page on light 0 with no status row selected; every row holds these
    // cells for the light, saved.
    ConnectionPageLogic& pageWithoutRow(ConnectionId id,
                                        std::initializer_list<std::pair<int, const char*>> cells) {
        TableConnection& table = *set->table(id);
        table.GetConfigurationSettings();
        const StatusLightBlockDescriptor& d = table.block().descriptor();
        for (std::size_t r = 0; r < d.rowCount; ++r)
            for (auto [col, text] : cells) EXPECT_TRUE(table.block().setCell(d.rows[r].status, 0, col, text));
        EXPECT_TRUE(table.SaveConfigSettings());
        ConnectionPageLogic& p = page(id);
        p.UpdateUi();
        p.selectRow(-1);
        return p;
    }
    // Every cell of light 0 in a table connection's rows.
    std::vector<std::string> lightCells(ConnectionId id) {
        TableConnection& table = *set->table(id);
        const StatusLightBlockDescriptor& d = table.block().descriptor();
        std::vector<std::string> all;
        for (std::size_t r = 0; r < d.rowCount; ++r)
            for (int col = 0; col < 7; ++col)
                all.push_back(table.block().cell(d.rows[r].status, 0, col).value_or(""));
        return all;
    }
    // The page showed no help line, and its connection's cells for light 0 are as before, in
    // memory and in the store.
    void expectNothingStored(ConnectionId id, const PageState& before,
                             const std::vector<std::string>& cells) {
        const ConnectionPageLogic& p = page(id);
        EXPECT_EQ(p.state().helpTitle, before.helpTitle);
        EXPECT_EQ(p.state().helpText, before.helpText);
        EXPECT_EQ(lightCells(id), cells);
        set->table(id)->GetConfigurationSettings();
        EXPECT_EQ(lightCells(id), cells) << "the store holds the rows as they were";
    }

    VirtualClock pageClock;
    RecordingAlerts alerts;

private:
    std::map<ConnectionId, std::unique_ptr<ConnectionPageLogic>> pages_;
};

TEST_F(PageLogicTest, EditorsFollowTheLightsCapabilityGroup) {
    struct Case {
        DeviceTypeCode type;
        bool brightness, sound, orange;
        const char* tone;  // a tone the list offers; "" for an empty list
    };
    const Case cases[] = {{4, true, true, true, "Standard"}, {6, true, true, true, "Tone 1"},
                          {7, true, true, true, "Neptune"},  {22, true, true, true, "Angel Feet"},
                          {3, true, false, true, ""},        {17, true, false, true, ""},
                          {1, false, false, false, ""},      {10, false, false, true, ""}};
    ConnectionPageLogic& teams = teamsPageOn(4);
    mainWindow.slots[0]->SetConnectedApplication("TEAMS,MANUAL");
    set->manual().GetConfigurationSettings();
    ConnectionPageLogic& manual = page(ConnectionId::Manual);
    manual.UpdateUi();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        mainWindow.slots[0]->SetDeviceType(c.type);
        for (ConnectionPageLogic* p : {&teams, &manual}) {
            p->RefreshActivityTable();
            const PageState& s = p->state();
            EXPECT_EQ(s.editor(E::Light).visible, true);
            EXPECT_EQ(s.editor(E::Flash).visible, true);
            EXPECT_EQ(s.editor(E::Brightness).visible, c.brightness);
            EXPECT_EQ(s.editor(E::Ringtone).visible, c.sound);
            EXPECT_EQ(s.editor(E::Volume).visible, c.sound);
            EXPECT_EQ(s.editor(E::Ringmode).visible, c.sound);
            EXPECT_EQ(s.editor(E::CustomColour).visible, p == &manual && c.brightness);
            EXPECT_EQ(s.editor(E::Enabled).visible, p == &teams);
            const auto& colours = s.editor(E::Light).items;
            EXPECT_EQ(std::count(colours.begin(), colours.end(), "color-orange"), c.orange ? 1 : 0);
            const auto& tones = s.editor(E::Ringtone).items;
            if (*c.tone)
                EXPECT_EQ(std::count(tones.begin(), tones.end(), c.tone), 1);
            else
                EXPECT_TRUE(tones.empty());
            EXPECT_EQ(std::count(tones.begin(), tones.end(), "Neptune"), c.type == 7 || c.type == 22 ? 1 : 0);
        }
    }
}

TEST_F(PageLogicTest, StoredValuesAreShownAsTheLightCanShowThem) {
    ConnectionPageLogic& p = teamsPageOn(4);
    ASSERT_TRUE(set->teams().block().setCell(GridStatus::OnCall, 0, kColumnLight, "color-orange"));
    ASSERT_TRUE(set->teams().block().setCell(GridStatus::OnCall, 0, kColumnSound, "Standard"));

    // A wireless light shows its first tone for a standard one; the table keeps "Standard".
    mainWindow.slots[0]->SetDeviceType(6);
    p.RefreshActivityTable();
    EXPECT_EQ(p.state().editor(E::Ringtone).text, "Tone 1");
    EXPECT_EQ(p.state().editor(E::Light).text, "color-orange");
    EXPECT_EQ(teamsCell(GridStatus::OnCall, 0, kColumnSound), "Standard");

    // A legacy light has no orange: yellow is shown and goes to the store with the next save.
    mainWindow.slots[0]->SetDeviceType(1);
    p.RefreshActivityTable();
    EXPECT_EQ(p.state().editor(E::Light).text, "color-yellow");
    p.choose(E::Flash, "flash-value-noFlash");
    EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::OnCall, GridAttribute::Light, 0)),
              "color-yellow");

    // The manual page does the same with its own values.
    mainWindow.slots[0]->SetConnectedApplication("TEAMS,MANUAL");
    settings->Settings_WriteDefaultValues(Localizer());
    set->manual().GetConfigurationSettings();
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Light, 0, "color-orange"));
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Ringtone, 0, "Standard"));
    ConnectionPageLogic& m = page(ConnectionId::Manual);
    m.UpdateUi();
    EXPECT_EQ(m.state().editor(E::Light).text, "color-yellow");
    mainWindow.slots[0]->SetDeviceType(14);
    m.RefreshActivityTable();
    EXPECT_EQ(m.state().editor(E::Ringtone).text, "Tone 1");
    EXPECT_EQ(set->manual().ringtone(0), "Standard");
}

TEST_F(PageLogicTest, NoColourTurnsBrightnessAndFlashOffAndAColourBringsThemBack) {
    ConnectionPageLogic& p = teamsPageOn(4);
    p.selectRow(1);  // Available: the row on show
    p.choose(E::Brightness, "brightness-value-dim");
    p.choose(E::Flash, "flash-value-medium");
    p.choose(E::Light, "color-red");
    EXPECT_EQ(show(0).red, 255);
    EXPECT_TRUE(show(0).dimmed);
    EXPECT_EQ(show(0).flashSpeed, 2);

    p.choose(E::Light, "color-noColor");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-noBrightness");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-noFlash");
    EXPECT_EQ(
        stored(Key::gridKey(GridConnection::Teams, GridStatus::Available, GridAttribute::Brightness, 0)),
        "brightness-noBrightness");
    EXPECT_EQ(
        stored(Key::gridKey(GridConnection::Teams, GridStatus::Available, GridAttribute::FlashSpeed, 0)),
        "flash-value-noFlash");

    // A colour again: the brightness and flash speed last chosen for the row.
    p.choose(E::Light, "color-blue");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-value-dim");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-medium");
    EXPECT_EQ(teamsCell(GridStatus::Available, 0, kColumnBrightness), "brightness-value-dim");
    EXPECT_EQ(teamsCell(GridStatus::Available, 0, kColumnFlashSpeed), "flash-value-medium");
    EXPECT_EQ(show(0).blue, 150);

    // From one colour to another nothing else moves.
    p.choose(E::Brightness, "brightness-value-full");
    p.choose(E::Light, "color-purple");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-value-full");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-medium");

    // A row stored without a colour remembers no brightness: a colour brings full brightness.
    StatusLightBlock& b = set->teams().block();
    ASSERT_TRUE(b.setCell(GridStatus::Away, 0, kColumnLight, "color-noColor"));
    ASSERT_TRUE(b.setCell(GridStatus::Away, 0, kColumnBrightness, "brightness-noBrightness"));
    ASSERT_TRUE(b.setCell(GridStatus::Away, 0, kColumnFlashSpeed, "flash-value-noFlash"));
    ASSERT_TRUE(set->teams().SaveConfigSettings());
    set->teams().GetConfigurationSettings();
    p.selectRow(2);
    p.choose(E::Light, "color-red");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-value-full");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-noFlash");
}

TEST_F(PageLogicTest, ManualNoColourRoundTripStoresOnlyTheColour) {
    ConnectionPageLogic& p = manualPageOn(4);
    p.choose(E::Brightness, "brightness-value-dim");
    p.choose(E::Flash, "flash-value-low");
    p.choose(E::Light, "color-noColor");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-noBrightness");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-noFlash");
    EXPECT_EQ(p.state().editor(E::CustomColour).text, "0,0,0");
    EXPECT_EQ(set->manual().brightness(0), "brightness-value-dim");
    EXPECT_EQ(set->manual().flashSpeed(0), "flash-value-low");
    p.choose(E::Light, "color-red");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-value-dim");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-low");
    EXPECT_EQ(p.state().editor(E::CustomColour).text, "255,0,0");
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Light, 0)), "color-red");
    EXPECT_EQ(show(0).red, 255);
}

TEST_F(PageLogicTest, ToneVolumeAndRingModeKeepEachOtherConsistent) {
    struct Case {
        const char* name;
        const char *tone, *volume, *mode;
        E editor;
        const char* choice;
        const char *wantTone, *wantVolume, *wantMode;
    };
    const Case cases[] = {
        {"a tone lifts 0 % and off", kNoTone, "0 %", kOff, E::Ringtone, "Standard", "Standard", "50 %",
         kOnce},
        {"a tone keeps a volume", "Invader", "25 %", kRepeat, E::Ringtone, "Crystal", "Crystal", "25 %",
         kRepeat},
        {"no tone silences", "Standard", "75 %", kRepeat, E::Ringtone, kNoTone, kNoTone, "0 %", kOff},
        {"0 % means no tone", "Standard", "75 %", kOnce, E::Volume, "0 %", kNoTone, "0 %", kOff},
        {"a volume keeps the tone", "Standard", "75 %", kOnce, E::Volume, "25 %", "Standard", "25 %", kOnce},
        {"off means no tone", "Standard", "75 %", kRepeat, E::Ringmode, kOff, kNoTone, "0 %", kOff},
    };
    ConnectionPageLogic& p = teamsPageOn(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [col, text] :
             {std::pair{kColumnSound, c.tone}, {kColumnVolume, c.volume}, {kColumnRingMode, c.mode}})
            ASSERT_TRUE(set->teams().block().setCell(GridStatus::Away, 0, col, text));
        p.selectRow(2);
        p.choose(c.editor, c.choice);
        EXPECT_EQ(p.state().editor(E::Ringtone).text, c.wantTone);
        EXPECT_EQ(p.state().editor(E::Volume).text, c.wantVolume);
        EXPECT_EQ(p.state().editor(E::Ringmode).text, c.wantMode);
        EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Sound, 0)),
                  c.wantTone);
        EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Volume, 0)),
                  c.wantVolume);
        EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::RingMode, 0)),
                  c.wantMode);
    }
}

TEST_F(PageLogicTest, ManualSoundEditorsStoreOnlyTheirOwnValue) {
    ConnectionPageLogic& p = manualPageOn(4);
    p.choose(E::Ringtone, "Standard");
    EXPECT_EQ(p.state().editor(E::Volume).text, "50 %");
    EXPECT_EQ(p.state().editor(E::Ringmode).text, kOnce);
    EXPECT_EQ(set->manual().ringtone(0), "Standard");
    EXPECT_EQ(set->manual().volume(0), "0 %");
    EXPECT_EQ(set->manual().ringmode(0), kOff);
}

TEST_F(PageLogicTest, OnlyTheRowOnShowReachesTheLightButTheTonePreviewAlwaysPlays) {
    ConnectionPageLogic& p = teamsPageOn(4);
    p.selectRow(0);  // On call, while the status is Online
    const std::size_t before = reportsTo(0);
    p.choose(E::Light, "color-red");
    p.choose(E::Brightness, "brightness-value-dim");
    p.choose(E::Ringmode, kRepeat);
    EXPECT_EQ(reportsTo(0), before);
    EXPECT_EQ(teamsCell(GridStatus::OnCall, 0, kColumnLight), "color-red");
    EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::OnCall, GridAttribute::Brightness, 0)),
              "brightness-value-dim");

    lightClock->clearSleeps();
    p.choose(E::Ringtone, "Invader");
    EXPECT_GT(reportsTo(0), before);
    ASSERT_EQ(lightClock->sleeps().size(), 1u);
    EXPECT_EQ(lightClock->sleeps()[0].length, ConnectionPageLogic::kTonePreview);
    EXPECT_FALSE(show(0).playing);  // the preview stopped again: the row is not on show

    // On the row on show a repeating tone goes on after its preview.
    p.selectRow(1);
    p.choose(E::Ringmode, kRepeat);
    p.choose(E::Ringtone, "Invader");
    EXPECT_TRUE(show(0).playing);
    EXPECT_TRUE(show(0).repeating);
    p.choose(E::Light, "color-red");
    EXPECT_EQ(show(0).red, 255);
}

// "No Tone" and "0 %" stop a ringing light even from a row that is not on show.
TEST_F(PageLogicTest, NoToneOrNoVolumeSilencesTheLightFromAnyRow) {
    ConnectionPageLogic& p = teamsPageOn(4);
    for (auto [editor, choice] : {std::pair{E::Ringtone, kNoTone}, std::pair{E::Volume, "0 %"}}) {
        SCOPED_TRACE(choice);
        p.selectRow(1);  // Available, on show: it rings on
        p.choose(E::Ringmode, kRepeat);
        p.choose(E::Ringtone, "Invader");
        ASSERT_TRUE(show(0).playing);
        p.selectRow(0);  // On call, not on show
        p.choose(editor, choice);
        EXPECT_FALSE(show(0).playing);
        EXPECT_TRUE(show(0).muted);
    }
}

// Without a selected row the sound editors still keep tone, volume and ring mode consistent and
// preview, where the page's connection does so; nothing is stored for any row.
TEST_F(PageLogicTest, SoundEditorsWithoutARowCoupleAndPreviewButStoreNothing) {
    const struct {
        ConnectionId id;
        bool runs;
    } cases[] = {{ConnectionId::Teams, true}, {ConnectionId::Sfb, true},   {ConnectionId::Cjab, true},
                 {ConnectionId::Zoom, true},  {ConnectionId::IVES, false}, {ConnectionId::Dexa, false}};
    plugLights({{4, "TEAMS,SFB,CJAB,ZOOM,IVES,DEXA"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(connectionInfo(c.id).code);
        ConnectionPageLogic& p = pageWithoutRow(
            c.id, {{kColumnSound, "Standard"}, {kColumnVolume, "75 %"}, {kColumnRingMode, kRepeat}});
        const PageState before = p.state();
        const auto cells = lightCells(c.id);

        p.choose(E::Ringmode, kOff);
        EXPECT_EQ(p.state().editor(E::Ringtone).text, c.runs ? kNoTone : "Standard");
        EXPECT_EQ(p.state().editor(E::Volume).text, c.runs ? "0 %" : "75 %");
        lightClock->clearSleeps();
        p.choose(E::Ringtone, "Invader");
        EXPECT_EQ(p.state().editor(E::Volume).text, c.runs ? "50 %" : "75 %");
        EXPECT_EQ(p.state().editor(E::Ringmode).text, c.runs ? kOnce : kRepeat);
        EXPECT_EQ(lightClock->sleeps().size(), c.runs ? 1u : 0u);
        p.choose(E::Volume, "0 %");
        EXPECT_EQ(p.state().editor(E::Ringtone).text, c.runs ? kNoTone : "Standard");
        expectNothingStored(c.id, before, cells);
    }
}

// Without a selected row, the Skype for Business and Cisco Jabber light editors still take the steps
// that need no row: Enabled switches the other editors, Flash sets the light's flash speed, and on
// Skype for Business no colour clears the brightness and flash editors. Nothing is stored and the
// light shows nothing; the other pages' light editors do nothing at all.
TEST_F(PageLogicTest, LightEditorsWithoutARowTakeOnlyTheStepsThatNeedNoRow) {
    const struct {
        ConnectionId id;
        bool switches;     // Enabled toggles the editors, Flash sets the flash speed
        bool noColourOff;  // no colour clears the brightness and flash editors
    } cases[] = {{ConnectionId::Sfb, true, true},     {ConnectionId::Cjab, true, false},
                 {ConnectionId::Teams, false, false}, {ConnectionId::Zoom, false, false},
                 {ConnectionId::IVES, false, false},  {ConnectionId::Dexa, false, false}};
    plugLights({{4, "TEAMS,SFB,CJAB,ZOOM,IVES,DEXA"}});
    OrventDevices& light = *mainWindow.slots[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(connectionInfo(c.id).code);
        // The first row's status is the current one: without a row nothing is on show all the same.
        PresenceSource& connection = set->connection(c.id);
        connection.SetCurrentStatus(std::string(connection.profile().statusValues[0]));
        ConnectionPageLogic& p = pageWithoutRow(c.id, {{kColumnLight, "color-green"},
                                                       {kColumnFlashSpeed, "flash-value-low"},
                                                       {kColumnBrightness, "brightness-value-dim"}});
        p.EnableDeviceFunctionsTable();
        light.SetflashSpeed("flash-value-noFlash");
        const PageState before = p.state();
        const auto cells = lightCells(c.id);
        const std::size_t reports = reportsTo(0);

        p.choose(E::Enabled, "No");
        EXPECT_EQ(p.state().editor(E::Light).enabled, !c.switches);
        EXPECT_EQ(p.state().editor(E::Ringmode).enabled, !c.switches);
        p.choose(E::Enabled, "Yes");
        EXPECT_TRUE(p.state().editor(E::Light).enabled);

        p.choose(E::Flash, "flash-value-high");
        EXPECT_EQ(light.flashSpeed(), c.switches ? "flash-value-high" : "flash-value-noFlash");

        p.choose(E::Light, "color-red");  // a colour needs the row's remembered values
        EXPECT_EQ(p.state().editor(E::Brightness).text, before.editor(E::Brightness).text);
        p.choose(E::Light, "color-noColor");
        EXPECT_EQ(p.state().editor(E::Brightness).text,
                  c.noColourOff ? "brightness-noBrightness" : before.editor(E::Brightness).text);
        EXPECT_EQ(p.state().editor(E::Flash).text == "flash-value-noFlash", c.noColourOff);
        p.choose(E::Brightness, "brightness-value-full");

        EXPECT_EQ(reportsTo(0), reports) << "nothing reaches the light without a row";
        expectNothingStored(c.id, before, cells);
    }
}

TEST_F(PageLogicTest, ChoicesWithoutALightOrRowDoNothing) {
    ConnectionPageLogic& p = page(ConnectionId::Teams);
    set->teams().GetConfigurationSettings();
    p.UpdateUi();  // no light at all
    const PageState before = p.state();
    p.choose(E::Light, "color-red");
    p.clickConnect();
    p.clickIdentify();
    EXPECT_EQ(p.state().helpTitle, before.helpTitle);
    EXPECT_EQ(p.state().editor(E::Light).text, before.editor(E::Light).text);
    EXPECT_FALSE(p.state().identifying);

    plugLights({{4, "TEAMS"}});
    primeTeams(0);
    p.UpdateUi();
    p.selectRow(-1);
    p.choose(E::Light, "color-red");
    EXPECT_EQ(teamsCell(GridStatus::OnCall, 0, kColumnLight), "color-green");

    // The light went away: the page's slot is past the lights present.
    p.selectRow(0);
    mainWindow.count = 0;
    p.choose(E::Light, "color-red");
    p.clickConnect();
    EXPECT_EQ(teamsCell(GridStatus::OnCall, 0, kColumnLight), "color-green");
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "TEAMS");
}

TEST(ConnectionCodeList, ConnectAndDisconnectEditTheList) {
    struct Case {
        const char *list, *code, *added, *removed;
    };
    const Case cases[] = {
        {"NOAPP", "IVES", "IVES", "NOAPP"},
        {"", "TEAMS", "TEAMS", ""},
        {"SFB", "TEAMS", "SFB,TEAMS", "SFB"},
        {"SFB,TEAMS", "TEAMS", "SFB,TEAMS", "SFB"},
        {"TEAMS,SFB", "TEAMS", "TEAMS,SFB", "SFB"},
        {"SFB,IVES,TEAMS", "IVES", "SFB,IVES,TEAMS", "SFB,TEAMS"},
        {"IVES", "IVES", "IVES", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.code);
        EXPECT_EQ(AddConnectionCode(c.list, c.code), c.added);
        EXPECT_EQ(RemoveConnectionCode(c.list, c.code), c.removed);
    }
}

TEST_F(PageLogicTest, ConnectAssignsTheLightAndDisconnectHandsItToTheOthers) {
    plugLights({{4, "NOAPP"}, {4, "SFB"}});
    set->ives().GetConfigurationSettings();
    ConnectionPageLogic& ives = page(ConnectionId::IVES);
    ives.UpdateUi();
    EXPECT_EQ(ives.state().connectTitle, "Connect");
    ives.clickConnect();
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "IVES");
    EXPECT_EQ(ives.state().connectTitle, "Disconnect");
    EXPECT_EQ(mainWindow.deviceSaves, 1);
    for (GridStatus s : {GridStatus::IncomingCall, GridStatus::OnCall, GridStatus::Available,
                         GridStatus::Away, GridStatus::Busy})
        EXPECT_EQ(stored(*Key::grid(GridConnection::IVES, s, GridAttribute::Enabled, 0)), "Yes");
    EXPECT_EQ(stored(Key::gridKey(GridConnection::IVES, GridStatus::OnCall, GridAttribute::Enabled, 1)),
              "No");
    ives.clickConnect();
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "");
    EXPECT_EQ(ives.state().connectTitle, "Connect");

    // Taking a shared light from Teams lets Skype for Business show its status on it.
    mainWindow.slots[1]->SetConnectedApplication("SFB,TEAMS");
    set->sfb().GetConfigurationSettings();
    setLook(set->sfb(), GridStatus::Busy, 1, "color-red");
    manager->EnableSfb();
    set->sfb().EnableApplicationConnection();
    set->sfb().SetCurrentStatus("Busy");
    set->teams().GetConfigurationSettings();
    ConnectionPageLogic& teams = page(ConnectionId::Teams);
    teams.UpdateUi();
    teams.chooseLight(1);
    ASSERT_EQ(teams.state().connectTitle, "Disconnect");
    teams.clickConnect();
    EXPECT_EQ(mainWindow.slots[1]->connectedApplication(), "SFB");
    EXPECT_EQ(show(1).red, 255);
    EXPECT_TRUE(show(1).on);
}

TEST_F(PageLogicTest, IdentifyFlashesGreenOnItsThreadAndEveryConnectionShowsItsStatusAgain) {
    plugLights({{1, "MANUAL"}, {4, "TEAMS"}});
    primeTeams(1);
    manager->EnableTeams();
    set->teams().EnableApplicationConnection();
    set->teams().SetCurrentStatus("Online");
    ConnectionPageLogic& p = page(ConnectionId::Teams);
    p.UpdateUi();
    p.chooseLight(1);
    const std::string help = p.state().helpTitle;

    lightClock->clearSleeps();
    p.clickIdentify();
    EXPECT_TRUE(p.state().identifying);
    EXPECT_EQ(p.state().helpTitle, "teams-identify-device");
    EXPECT_EQ(p.state().helpText, "teams-flash-green");
    p.clickIdentify();  // a second click while it runs starts nothing
    p.waitForIdentify();
    ASSERT_EQ(lightClock->sleeps().size(), 1u);
    EXPECT_EQ(lightClock->sleeps()[0].length, ConnectionPageLogic::kIdentifyFlash);
    EXPECT_FALSE(mainWindow.slots[1]->bIdentificationMode());
    EXPECT_EQ(show(1).green, 150);  // Teams' Online look is back
    EXPECT_FALSE(show(1).flashing);
    loop->runPending();
    EXPECT_FALSE(p.state().identifying);
    EXPECT_EQ(p.state().helpTitle, help);

    // A legacy light blinks four times, on and off for 0.33 s each.
    lightClock->clearSleeps();
    p.chooseLight(0);
    p.clickIdentify();
    p.waitForIdentify();
    loop->runPending();
    const auto sleeps = lightClock->sleeps();
    ASSERT_EQ(sleeps.size(), 8u);
    for (const auto& s : sleeps) EXPECT_EQ(s.length, ConnectionPageLogic::kIdentifyBlinkPhase);
    EXPECT_FALSE(mainWindow.slots[0]->bIdentificationMode());
}

// The end of an Identify run gives back the light list and the Identify button, also when the
// connection was switched off meanwhile; Connect follows the switch.
TEST_F(PageLogicTest, IdentifyEndsWithItsButtonAndTheLightListUsableWhateverTheSwitch) {
    ConnectionPageLogic& p = teamsPageOn(4);
    set->teams().EnableApplicationConnection();  // now with the page there
    ASSERT_TRUE(p.state().lightListEnabled && p.state().identifyEnabled && p.state().connectEnabled);
    p.clickIdentify();
    set->teams().DisableApplicationConnection();
    EXPECT_FALSE(p.state().lightListEnabled);
    EXPECT_FALSE(p.state().identifyEnabled);
    p.waitForIdentify();
    loop->runPending();
    EXPECT_FALSE(p.state().identifying);
    EXPECT_TRUE(p.state().lightListEnabled);
    EXPECT_TRUE(p.state().identifyEnabled);
    EXPECT_FALSE(p.state().connectEnabled);
}

TEST_F(PageLogicTest, ActiveBoxSwitchesTheManualConnectionOffAndReappliesTheOthers) {
    plugLights({{4, "SFB,TEAMS"}});
    set->sfb().GetConfigurationSettings();
    setLook(set->sfb(), GridStatus::Busy, 0, "color-red");
    set->teams().GetConfigurationSettings();
    manager->EnableSfb();
    set->sfb().EnableApplicationConnection();
    set->sfb().SetCurrentStatus("Busy");
    ConnectionPageLogic& manual = page(ConnectionId::Manual);
    ConnectionPageLogic& teams = page(ConnectionId::Teams);
    manual.clickActive(true);
    ASSERT_TRUE(manager->IsManualConnectionEnabled());
    EXPECT_FALSE(manager->IsSkypeForBusinessEnabled());

    teams.clickActive(true);
    EXPECT_TRUE(set->teams().isPageActiveChecked()) << "the priority search sees the box as clicked";
    EXPECT_FALSE(manager->IsManualConnectionEnabled());
    EXPECT_FALSE(manual.state().active);
    EXPECT_TRUE(manager->IsTeamsEnabled());
    EXPECT_TRUE(set->teams().bAppConnectionEnabled());
    EXPECT_EQ(settings->read(PlainKey::TeamsEnabled), "Yes");
    EXPECT_FALSE(manager->IsSkypeForBusinessEnabled());  // what the manual connection switched off stays off

    // Switching Teams off lets a connection that is not Offline show its status again.
    set->sfb().EnableApplicationConnection();
    mainWindow.slots[0]->ResetDovovidaza();
    teams.clickActive(false);
    EXPECT_FALSE(manager->IsTeamsEnabled());
    EXPECT_EQ(show(0).red, 255);
}

// Ticking the hub's Active box also starts the hub's listener; the other boxes and unticking do not.
TEST_F(PageLogicTest, HubActiveBoxStartsTheHubListener) {
    plugLights({{4, "DEXA"}});
    page(ConnectionId::Teams).clickActive(true);
    EXPECT_EQ(mainWindow.hubStarts, 0);
    ConnectionPageLogic& hub = page(ConnectionId::Dexa);
    hub.clickActive(true);
    EXPECT_TRUE(manager->IsDexaConnectionEnabled());
    EXPECT_TRUE(set->dexa().bAppConnectionEnabled());
    EXPECT_EQ(mainWindow.hubStarts, 1);
    hub.clickActive(false);
    EXPECT_EQ(mainWindow.hubStarts, 1);
}

TEST_F(PageLogicTest, ManualCustomColourIsCheckedShownAndSaved) {
    ConnectionPageLogic& p = manualPageOn(4);
    p.choose(E::CustomColour, "10,20,30");
    EXPECT_EQ(p.state().editor(E::Light).text, "color-customColor");
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::LightRGB, 0)), "10,20,30");
    // The custom colour is the slot's colour now: the next status update shows it too.
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Light, 0)), "color-customColor");
    mainWindow.slots[0]->ResetDovovidaza();
    set->manual().UpdateKelsaForStatusForAllDevicesConfigured();
    EXPECT_EQ(std::tuple(show(0).red, show(0).green, show(0).blue), std::tuple(10, 20, 30));

    for (const char* bad :
         {"1,2", "1,2,3,4", "", "a,b,c", "256,0,0", "-1,0,0", "0x1F,0,0", "1e2,0,0", "1.5,0,0"}) {
        SCOPED_TRACE(bad);
        alerts.clear();
        p.choose(E::CustomColour, bad);
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{"manualApp-rgb-error"});
        EXPECT_EQ(p.state().editor(E::CustomColour).text, "10,20,30");
    }
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::LightRGB, 0)), "10,20,30");
    // Blanks around a number are read past.
    alerts.clear();
    p.choose(E::CustomColour, " 0, 150 ,0");
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::LightRGB, 0)), " 0, 150 ,0");

    p.choose(E::CustomColour, "0,0,0");
    EXPECT_EQ(p.state().editor(E::Light).text, "color-noColor");
    EXPECT_EQ(p.state().editor(E::Flash).text, "flash-value-noFlash");
    EXPECT_EQ(p.state().editor(E::Brightness).text, "brightness-noBrightness");
    p.choose(E::CustomColour, "000,0,0");  // a number, but not the no-colour text
    EXPECT_EQ(p.state().editor(E::Light).text, "color-customColor");

    // A colour word chosen in the list is the slot's colour again.
    p.choose(E::Light, "color-red");
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Light, 0)), "color-red");

    // 0,0,0 typed over it is no colour for the slot: the next status update leaves the light dark.
    p.choose(E::CustomColour, "0,0,0");
    EXPECT_FALSE(show(0).on);
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Light, 0)), "color-noColor");
    set->manual().UpdateKelsaForStatusForAllDevicesConfigured();
    EXPECT_FALSE(show(0).on);
}

TEST_F(PageLogicTest, ManualRingModeIsStoredBeforeTheLightShowsIt) {
    ConnectionPageLogic& p = manualPageOn(4);
    p.choose(E::Ringtone, "Standard");
    p.choose(E::Ringmode, kRepeat);
    EXPECT_EQ(mainWindow.slots[0]->ringMode(), kRepeat);
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Ringmode, 0)), kRepeat);
}

// Lights that the page hands its work to and returns, on a light clock the test steps.
class BlinkingLightPageTest : public PageLogicTest {
protected:
    BlinkingLightPageTest() : PageLogicTest(VirtualClock::Mode::Stepped, LightWorker::Handoff::Return) {}

    std::vector<hid::sim::RecordedReport> reports() const { return sim->outputsTo(identities.at(0)); }
    // Moves the light's time on by d, to the end of its pause, and waits for its next pause.
    bool advanceToPause(std::chrono::milliseconds d, std::chrono::milliseconds next) {
        lightClock->advance(d);
        return lightClock->waitForSleepBegun(next);
    }
};

// A colour chosen for the status on show while a legacy light blinks slowly shows at once, not
// after the blink cycle; the cycle keeps its beat and its next on phase shows the new colour.
TEST_F(BlinkingLightPageTest, AColourPreviewOnABlinkingLegacyLightShowsAtOnce) {
    constexpr std::uint8_t kGreen = 0xDF, kRed = 0xEF, kOff = 0xFF;
    ConnectionPageLogic& p = teamsPageOn(1);
    ASSERT_TRUE(set->teams().block().setCell(GridStatus::Available, 0, kColumnFlashSpeed, "flash-value-low"));
    p.selectRow(1);  // Available: the row on show
    set->teams().UpdateKelsaForStatusForAllDevicesConfigured();
    ASSERT_TRUE(lightClock->waitForSleepBegun(OrventDevices::kBlinkLowFirstPart));
    const std::size_t first = reports().size() - 1;  // the blink's first on phase, green
    const Clock::Duration start = reports().back().time;

    p.choose(E::Light, "color-red");
    const auto arrived = [&](std::size_t n) {
        return Eventually([&] { return reports().size() >= first + n; });
    };
    ASSERT_TRUE(arrived(2)) << "the preview waited for the blink cycle";
    ASSERT_TRUE(advanceToPause(825ms, 330ms));
    ASSERT_TRUE(advanceToPause(330ms, 825ms));
    ASSERT_TRUE(advanceToPause(825ms, 330ms));
    lightClock->advance(330ms);
    ASSERT_TRUE(arrived(4));

    std::vector<std::pair<std::optional<std::uint8_t>, Clock::Duration>> seen;
    const auto all = reports();
    for (std::size_t i = first; i < all.size(); ++i)
        seen.emplace_back(hid::sim::DecodeLightShow({all[i]}).colourCode, all[i].time - start);
    EXPECT_EQ(seen, (decltype(seen){{kGreen, 0ms}, {kRed, 0ms}, {kOff, 1155ms}, {kRed, 2310ms}}));
}

}  // namespace
