/*
 * Checks that a connection's settings table maps stored keys to status rows and columns when read,
 * and writes them back when saved. It also checks that each connection keeps its own lists of
 * allowed values. Keys come from Key::grid using connection, status, attribute and light slot. The
 * fixture's store is flushed and reopened from its file to show what was really written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "connections/ConnectionsFixture.h"

namespace {

class TableSettings : public ConnectionsFixture {};

TEST_F(TableSettings, ReadMapsKeyAttributesToTableColumnsAndSaveWritesThemBack) {
    using A = GridAttribute;
    // The result of Key::grid is dereferenced, so every combination used here must yield a key.
    auto key = [](GridConnection c, GridStatus s, A a, int slot) { return *Key::grid(c, s, a, slot); };
    settings->store(key(GridConnection::Teams, GridStatus::DND, A::Enabled, 2), "Yes");
    settings->store(key(GridConnection::Teams, GridStatus::DND, A::Light, 2), "color-purple");
    settings->store(key(GridConnection::Teams, GridStatus::DND, A::Brightness, 2), "brightness-value-dim");
    settings->store(key(GridConnection::Teams, GridStatus::DND, A::FlashSpeed, 2), "flash-value-low");
    settings->store(key(GridConnection::Teams, GridStatus::DND, A::RingMode, 2), "ringmode-value-repeat");

    TeamsApp& teams = set->teams();
    // Saving before GetTeamsConfigurationSettings has read the tables returns false, and the
    // stored purple stays as it was.
    EXPECT_FALSE(teams.SaveConfigSettingsTeams()) << "tables never read must not overwrite the store";
    EXPECT_EQ(settings->read(key(GridConnection::Teams, GridStatus::DND, A::Light, 2)), "color-purple");

    teams.GetTeamsConfigurationSettings();
    EXPECT_TRUE(teams.bConfigurationInitialized());
    // statusLook takes the status word and a slot and returns a row of optional cells indexed by
    // column. A column never stored, such as sound, stays empty.
    const StatusLook look = teams.statusLook("DoNotDisturb", 2);
    EXPECT_EQ(look[kColumnEnabled], "Yes");
    EXPECT_EQ(look[kColumnLight], "color-purple");
    EXPECT_EQ(look[kColumnFlashSpeed], "flash-value-low");
    EXPECT_EQ(look[kColumnBrightness], "brightness-value-dim");
    EXPECT_EQ(look[kColumnRingMode], "ringmode-value-repeat");
    EXPECT_FALSE(look[kColumnSound].has_value());
    EXPECT_EQ(teams.statusFunction(GridStatus::DND, 2, kColumnBrightness), "brightness-value-dim");
    // The temp accessors take a slot and a row index. DND is row 4, and row 7, which has nothing
    // stored, reads as an empty string.
    EXPECT_EQ(teams.tempBrightnessLevel(2, 4), "brightness-value-dim") << "DND is the fifth row";
    EXPECT_EQ(teams.tempFlashSpeedValue(2, 4), "flash-value-low");
    EXPECT_EQ(teams.tempFlashSpeedValue(2, 7), "");
    EXPECT_FALSE(teams.statusLook("Offline", 2)[kColumnEnabled].has_value());

    // Setting a cell to nullopt clears it. After saving and reopening, the cleared light key is
    // gone from the file while the untouched flash speed is still there.
    ASSERT_TRUE(teams.block().setCell(GridStatus::Away, 0, kColumnVolume, "75 %"));
    ASSERT_TRUE(teams.block().setCell(GridStatus::DND, 2, kColumnLight, std::nullopt));
    EXPECT_TRUE(teams.SaveConfigSettingsTeams());
    ASSERT_TRUE(settings->flush());
    ConfigurationSettings reopened(settings->file());
    EXPECT_EQ(reopened.read(key(GridConnection::Teams, GridStatus::Away, A::Volume, 0)), "75 %");
    EXPECT_FALSE(reopened.read(key(GridConnection::Teams, GridStatus::DND, A::Light, 2)).has_value());
    EXPECT_EQ(reopened.read(key(GridConnection::Teams, GridStatus::DND, A::FlashSpeed, 2)),
              "flash-value-low");
}

TEST_F(TableSettings, TheHeadsetHubKeepsAllFiveLights) {
    // The DEXA table keeps light slots up to 4: slots 2 and 3 are read from the store, and slot 4,
    // set in the table, is written on save.
    auto key = [](int slot) {
        return *Key::grid(GridConnection::DEXA, GridStatus::OnCall, GridAttribute::Light, slot);
    };
    settings->store(key(2), "color-red");
    settings->store(key(3), "color-blue");
    DexaApp& dexa = set->dexa();
    dexa.GetDexaConfigurationSettings();
    EXPECT_EQ(dexa.statusLook("OnCall", 2)[kColumnLight], "color-red");
    EXPECT_EQ(dexa.statusLook("OnCall", 3)[kColumnLight], "color-blue");
    ASSERT_TRUE(dexa.block().setCell(GridStatus::OnCall, 4, kColumnLight, "color-green"));
    ASSERT_TRUE(dexa.SaveConfigSettingsDexa());
    ASSERT_TRUE(settings->flush());
    ConfigurationSettings reopened(settings->file());
    EXPECT_EQ(reopened.read(key(3)), "color-blue");
    EXPECT_EQ(reopened.read(key(4)), "color-green") << "a look set for light 4 survives a restart";
}

TEST_F(TableSettings, ValueListsPerConnection) {
    // table refers to SFB's own lists, so the setter call below shows through it, while TEAMS'
    // lists keep their five volume steps.
    const auto& table = set->sfb().valueLists();
    const auto& manual = set->manual().valueLists();
    EXPECT_EQ(table.deviceFunctionLightValues().size(), 7u);
    const auto legacy = table.deviceFunctionLight1Values();
    EXPECT_EQ(legacy.size(), 6u);
    EXPECT_EQ(std::count(legacy.begin(), legacy.end(), "color-orange"), 0);
    const auto full = manual.deviceFunctionLightValues();
    ASSERT_EQ(full.size(), 8u);
    EXPECT_EQ(full.back(), "color-customColor");
    EXPECT_EQ(table.deviceFunctionRingToneValues().back(), "No Tone");
    const auto mini = table.deviceFunctionMiniRingToneValues();
    ASSERT_EQ(mini.size(), 15u);
    EXPECT_EQ(mini[9], "Circuit");
    EXPECT_EQ(mini[13], "Ding");
    const auto wireless = table.deviceFunctionWirelessRingToneValues();
    ASSERT_EQ(wireless.size(), 15u);
    EXPECT_EQ(wireless[9], "Tone 10");
    EXPECT_EQ(table.deviceFunctionVolumeValues(),
              (LightValueLists::List{"0 %", "25 %", "50 %", "75 %", "100 %"}));
    set->sfb().valueLists().setDeviceFunctionVolumeValues({"x"});
    EXPECT_EQ(table.deviceFunctionVolumeValues(), (LightValueLists::List{"x"}));
    EXPECT_EQ(set->teams().valueLists().deviceFunctionVolumeValues().size(), 5u)
        << "each connection keeps its own";
}

}  // namespace
