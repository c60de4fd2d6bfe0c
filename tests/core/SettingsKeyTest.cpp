/*
 * Checks the settings key catalogue three ways: against a key list built here from the naming
 * rules, by the spelling of typed keys, and by the absence of a key for combinations outside the
 * catalogue. Keys come from three families: plain names, grid keys formed from connection, status,
 * attribute and slot, and manual keys formed from attribute and slot.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/SettingsKey.h"

namespace {

// The key set written out from the key grammar independently of the catalogue's generator.
std::set<std::string> expectedKeys() {
    // The 59 plain keys are listed by hand.
    std::set<std::string> keys = {"ApplicationRunningFirstTime",
                                  "SkypeForBusinessSelected",
                                  "TeamsSelected",
                                  "CiscoJabberSelected",
                                  "IVESSelected",
                                  "DEXASelected",
                                  "ZoomSelected",
                                  "ManualSelected",
                                  "SfbCredentials",
                                  "CjabCredentials",
                                  "SkypeForBusinessEnabled",
                                  "TeamsEnabled",
                                  "CiscoJabberEnabled",
                                  "IVESEnabled",
                                  "DEXAEnabled",
                                  "ZoomEnabled",
                                  "ManualEnabled",
                                  "TeamsIndex",
                                  "SfbIndex",
                                  "CjabIndex",
                                  "IVESIndex",
                                  "DEXAIndex",
                                  "ZoomIndex",
                                  "ManualIndex",
                                  "ConnectionSettingsAppliedAtleastOnce",
                                  "NumberOfConnections",
                                  "SfbConnectionTriedLastTime",
                                  "TeamsConnectionTriedLastTime",
                                  "CjabConnectionTriedLastTime",
                                  "IVESConnectionTriedLastTime",
                                  "SfbOnline",
                                  "SfbOnlineClientId",
                                  "ApplicationDevice0",
                                  "ApplicationDevice1",
                                  "ApplicationDevice2",
                                  "ApplicationDevice3",
                                  "ApplicationDevice4",
                                  "DevicesMuted",
                                  "NameplateDisplayTextEnabled",
                                  "NameplateText",
                                  "NameplateMode",
                                  "NameplateFlipMode",
                                  "NameplateTextFontType",
                                  "NameplateTextFontSize",
                                  "ConfigureOptionsEnableAutoUpdates",
                                  "ConfigureOptionsFrequency",
                                  "ConfigureOptionsLastUpdateCheckDate",
                                  "RefreshToken_Teams",
                                  "TeamsClientId",
                                  "TeamsClientSecret",
                                  "TeamsRedirectUri",
                                  "TeamsTenant",
                                  "TeamsIdentityBaseUrl",
                                  "TeamsGraphBaseUrl",
                                  "CredentialKey",
                                  "IVESPreferenceFile",
                                  "DEXASdkLibrary",
                                  "SfbConfirmedSecretHosts",
                                  "RefusedUpdate"};
    // Each connection has its own list of statuses: five for each connection except DEXA, which
    // has four. That makes 29 rows in all.
    const std::pair<const char*, std::vector<const char*>> grids[] = {
        {"Sfb", {"OnCall", "Available", "Away", "Busy", "DND"}},
        {"Teams", {"OnCall", "Available", "Away", "Busy", "DND"}},
        {"Cjab", {"OnCall", "Available", "Away", "InMeeting", "DND"}},
        {"IVES", {"IncomingCall", "OnCall", "Available", "Away", "Busy"}},
        {"DEXA", {"IncomingCall", "OnCall", "HeadsetAttached", "HeadsetDetached"}},
        {"Zoom", {"IncomingCall", "Available", "Away", "InMeeting", "DND"}},
    };
    const char* attributes[] = {"Enabled", "Light",  "Brightness", "FlashSpeed",
                                "Sound",   "Volume", "RingMode"};
    // Grid keys are spelled status, then attribute, then "_", connection, "_Device" and the slot.
    // The count is 29 rows × 7 attributes × 5 slots = 1015.
    for (const auto& [conn, statuses] : grids)
        for (const char* status : statuses)
            for (const char* attr : attributes)
                for (int slot = 0; slot < 5; ++slot)
                    keys.insert(std::string(status) + attr + "_" + conn + "_Device" + std::to_string(slot));
    // Manual keys have no status word, and their attribute list spells "Ringmode" with a
    // lower-case m. That gives 7 × 5 = 35 keys, for 59 + 1015 + 35 = 1109 in all.
    for (const char* attr : {"LightRGB", "Light", "Flash", "Brightness", "Ringtone", "Volume", "Ringmode"})
        for (int slot = 0; slot < 5; ++slot)
            keys.insert(std::string(attr) + "_Manual_Device" + std::to_string(slot));
    return keys;
}

}  // namespace

TEST(SettingsKey, CatalogueHoldsExactlyTheKeysOfTheGrammar) {
    std::set<std::string> names;
    // Every index from 0 up to kCount must map to a key. A set of names the same size as the count
    // shows that no two indexes share a name.
    for (std::size_t i = 0; i < Key::kCount; ++i) names.insert(std::string(Key::fromIndex(i)->name()));
    EXPECT_EQ(Key::kCount, 1109u);
    EXPECT_EQ(names.size(), 1109u) << "duplicate names";
    EXPECT_EQ(names, expectedKeys());
    // The first index past the end gives no key.
    EXPECT_FALSE(Key::fromIndex(Key::kCount).has_value());
}

TEST(SettingsKey, TypedKeysSpellTheirNames) {
    EXPECT_EQ(Key::manualKey(ManualAttribute::Ringmode, 0).name(), "Ringmode_Manual_Device0");
    EXPECT_EQ(Key::gridKey(GridConnection::DEXA, GridStatus::HeadsetDetached, GridAttribute::Light, 3).name(),
              "HeadsetDetachedLight_DEXA_Device3");
    EXPECT_EQ(Key::gridKey(GridConnection::IVES, GridStatus::Busy, GridAttribute::RingMode, 4).name(),
              "BusyRingMode_IVES_Device4");
    // Confirms the connection and slot are appended after the status and attribute words, with no
    // separator between those two.
    EXPECT_EQ(Key::gridKey(GridConnection::Sfb, GridStatus::DND, GridAttribute::Volume, 4).name(),
              "DNDVolume_Sfb_Device4");
    EXPECT_EQ(Key(PlainKey::RefreshToken_Teams).name(), "RefreshToken_Teams");
    EXPECT_EQ(Key(PlainKey::ConnectionSettingsAppliedAtleastOnce).name(),
              "ConnectionSettingsAppliedAtleastOnce");
}

// Each case uses either a status that the connection's list does not include or a slot outside
// 0–4.
TEST(SettingsKey, CombinationsOutsideTheCatalogueHaveNoKey) {
    struct Case {
        GridConnection c;
        GridStatus s;
        int slot;
    };
    const Case cases[] = {
        {GridConnection::Cjab, GridStatus::Busy, 0},        {GridConnection::Teams, GridStatus::InMeeting, 0},
        {GridConnection::IVES, GridStatus::DND, 0},         {GridConnection::DEXA, GridStatus::Available, 0},
        {GridConnection::Sfb, GridStatus::IncomingCall, 0}, {GridConnection::Sfb, GridStatus::OnCall, 5},
        {GridConnection::Zoom, GridStatus::OnCall, 0},      {GridConnection::Zoom, GridStatus::Away, -1},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Key::grid(c.c, c.s, GridAttribute::Enabled, c.slot).has_value())
            << gridConnectionWord(c.c) << " " << gridStatusWord(c.s) << " " << c.slot;
    EXPECT_FALSE(Key::manual(ManualAttribute::Light, 5).has_value());
    EXPECT_FALSE(Key::manual(ManualAttribute::Light, -1).has_value());
}
