/*
 * Checks that writing the first-run defaults stores 1092 distinct keys in a fixed order,
 * translates only vocabulary-word values through the given Localizer, and overwrites existing keys
 * while leaving other keys alone. Each test opens a ConfigurationSettings on the fixture's file
 * and calls Settings_WriteDefaultValues. It then reads values back through the settings object, or
 * parses the file's raw text with a SAX parser. The SAX pass is needed because a default
 * nlohmann::json object would not keep the key order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "SettingsTestSupport.h"
#include "core/ConfigurationSettings.h"
#include "core/FirstRunDefaults.h"
#include "core/Localizer.h"

namespace {

// A test table: every vocabulary word but "color-red" gets a marked text.
Localizer testTable() {
    // "color-red" is left out so that defaults using it must come back untranslated. "Standard"
    // gets a text that the localisation test then proves is never stored.
    return Localizer({{"color-green", "T:green"},
                      {"color-yellow", "T:yellow"},
                      {"color-purple", "T:purple"},
                      {"color-noColor", "T:none"},
                      {"brightness-value-full", "T:full"},
                      {"brightness-noBrightness", "T:nobright"},
                      {"flash-value-noFlash", "T:noflash"},
                      {"flash-value-low", "T:low"},
                      {"flash-value-medium", "T:medium"},
                      {"ringtone-noTone", "No Tone"},
                      {"ringmode-value-off", "T:off"},
                      {"ringmode-value-repeat", "T:repeat"},
                      {"Standard", "T:must-not-be-used"}});
}

// Only keys at depth 1, those of the outermost object, are collected, in the order they appear in
// the text. Keys of nested objects, including objects inside arrays, are skipped. A parse error
// stops the parse, and the keys gathered up to that point are still returned.
std::vector<std::string> keysInFileOrder(const std::string& text) {
    std::vector<std::string> keys;
    // Each event other than key and the object bounds is ignored and returns true so that parsing
    // goes on.
    struct Sax : nlohmann::json::json_sax_t {
        std::vector<std::string>* out;
        int depth = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return ++depth, true; }
        bool key(string_t& k) override {
            if (depth == 1) out->push_back(k);
            return true;
        }
        bool end_object() override { return --depth, true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
            return false;
        }
    } sax;
    // This must be set before sax_parse, because key writes through this pointer.
    sax.out = &keys;
    nlohmann::json::sax_parse(text, &sax);
    return keys;
}

}  // namespace

using FirstRunDefaultsTest = SettingsFolder;

TEST_F(FirstRunDefaultsTest, EmptyStoreGetsEveryDefaultInItsFixedOrder) {
    ConfigurationSettings s(file());
    s.Settings_WriteDefaultValues(testTable());
    EXPECT_FALSE(s.hasPendingChanges()) << "written to the file at once";

    // The file must already be complete here, since the previous check shows nothing is left
    // pending.
    const auto order = keysInFileOrder(readText(file()));
    ASSERT_EQ(order.size(), 1092u);
    // A set of the same size proves that no key was written twice.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 1092u);
    // The positions are 1-based. The Sfb grid spans 30..204, which is 175 keys, or 5 slots of 35.
    // The manual block spans 1046..1080, which is 35 keys, or 5 slots of 7. The plain keys fill
    // 1..29, 205 and 1081..1092.
    const std::pair<std::size_t, const char*> positions[] = {
        {1, "ApplicationRunningFirstTime"},  {29, "IVESConnectionTriedLastTime"},
        {30, "OnCallEnabled_Sfb_Device0"},   {204, "DNDRingMode_Sfb_Device4"},
        {205, "RefreshToken_Teams"},         {206, "OnCallEnabled_Teams_Device0"},
        {1045, "DNDRingMode_Zoom_Device4"},  {1046, "LightRGB_Manual_Device0"},
        {1080, "Ringmode_Manual_Device4"},   {1081, "ApplicationDevice0"},
        {1092, "ConfigureOptionsFrequency"},
    };
    for (const auto& [pos, name] : positions) EXPECT_EQ(order[pos - 1], name) << "position " << pos;
    // Within a grid: slot outermost, then status, then Enabled, Light, Brightness, FlashSpeed, ...
    EXPECT_EQ(order[30 - 1 + 2], "OnCallBrightness_Sfb_Device0");
    EXPECT_EQ(order[30 - 1 + 3], "OnCallFlashSpeed_Sfb_Device0");
    EXPECT_EQ(order[30 - 1 + 35], "OnCallEnabled_Sfb_Device1");
    EXPECT_EQ(order[1046 - 1 + 2], "Flash_Manual_Device0");

    // These plain keys are not among the defaults, so none of them may appear in the file.
    for (const char* absent : {"TeamsConnectionTriedLastTime", "SfbOnline", "SfbOnlineClientId",
                               "NameplateMode", "NameplateFlipMode", "ConfigureOptionsLastUpdateCheckDate"})
        EXPECT_EQ(std::find(order.begin(), order.end(), absent), order.end()) << absent;
    // The key has no value at all, so writing the defaults adds no key outside their own list.
    EXPECT_FALSE(s.read(PlainKey::NameplateMode).has_value());
}

TEST_F(FirstRunDefaultsTest, ValuesAreLocalisedWhereTheDefaultIsAVocabularyWord) {
    ConfigurationSettings s(file());
    s.Settings_WriteDefaultValues(testTable());
    // Key::grid is dereferenced without a check, so every combination used below must yield a key.
    const auto grid = [&](GridConnection c, GridStatus st, GridAttribute a, int slot) {
        return s.read(*Key::grid(c, st, a, slot));
    };
    using C = GridConnection;
    using S = GridStatus;
    using A = GridAttribute;
    struct Case {
        C c;
        S s;
        A a;
        const char* value;
    };
    // A "color-red" value stays as the raw word because the test table lacks it. "Standard" stays
    // as itself even though the table has a text for it. "No" and the percentages are stored as
    // written.
    const Case cases[] = {
        {C::Sfb, S::OnCall, A::Enabled, "No"},
        {C::Sfb, S::OnCall, A::Light, "color-red"},
        {C::Sfb, S::OnCall, A::FlashSpeed, "T:low"},
        {C::Teams, S::Available, A::Light, "T:green"},
        {C::Cjab, S::DND, A::Light, "T:purple"},
        {C::Zoom, S::DND, A::Light, "color-red"},
        {C::Zoom, S::DND, A::Brightness, "T:full"},
        {C::IVES, S::IncomingCall, A::FlashSpeed, "T:low"},
        {C::IVES, S::IncomingCall, A::Sound, "No Tone"},
        {C::DEXA, S::IncomingCall, A::Sound, "Standard"},
        {C::DEXA, S::IncomingCall, A::Volume, "25 %"},
        {C::DEXA, S::IncomingCall, A::RingMode, "T:repeat"},
        {C::DEXA, S::HeadsetDetached, A::Light, "T:none"},
        {C::DEXA, S::HeadsetDetached, A::Brightness, "T:nobright"},
        {C::Zoom, S::Away, A::Volume, "0 %"},
        {C::Cjab, S::InMeeting, A::RingMode, "T:off"},
    };
    // Each case is checked in all kSettingsLightSlots slots, so a default that differed in any
    // slot would fail.
    for (const auto& c : cases)
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            EXPECT_EQ(grid(c.c, c.s, c.a, slot), c.value)
                << gridStatusWord(c.s) << gridAttributeWord(c.a) << "_" << gridConnectionWord(c.c) << slot;
    // Zoom's incoming-call row is the headset hub's.
    for (int a = 0; a < 7; ++a)
        EXPECT_EQ(grid(C::Zoom, S::IncomingCall, static_cast<A>(a), 2),
                  grid(C::DEXA, S::IncomingCall, static_cast<A>(a), 2));

    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::LightRGB, 4)), "0,150,0");
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::Ringtone, 4)), "No Tone");
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::Ringmode, 4)), "T:off");
    EXPECT_EQ(s.read(PlainKey::ApplicationRunningFirstTime), "Yes");
    EXPECT_EQ(s.read(PlainKey::SfbCredentials), "");
    EXPECT_EQ(s.read(PlainKey::ManualIndex), "6");
    EXPECT_EQ(s.read(PlainKey::NameplateTextFontSize), "18Pt");
    EXPECT_EQ(s.read(PlainKey::ApplicationDevice4), "NOAPP");

    // The flags are summed over the default list itself, not over the file. So 740 of the 1092
    // entries are marked as localised.
    std::size_t localised = 0;
    for (const auto& d : firstRunDefaults()) localised += d.localised;
    EXPECT_EQ(localised, 740u);
}

TEST_F(FirstRunDefaultsTest, ExistingValuesAreOverwrittenAndOthersKept) {
    ConfigurationSettings s(file());
    // DevicesMuted is one of the defaults, so it is overwritten with "No". NameplateMode is not a
    // default, so it survives.
    s.store(PlainKey::DevicesMuted, "Yes");
    s.store(PlainKey::NameplateMode, "2");
    // An empty Localizer means no word has a text.
    s.Settings_WriteDefaultValues(Localizer());
    EXPECT_EQ(s.read(PlainKey::DevicesMuted), "No");
    EXPECT_EQ(s.read(PlainKey::NameplateMode), "2");
    // Without a table every word is stored as itself.
    EXPECT_EQ(s.read(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Light, 0)),
              "color-yellow");
}
