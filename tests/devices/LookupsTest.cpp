/*
 * Table-driven tests pin four pure lookups: a tune index from a light type and tone name, a volume
 * level from a percentage text, custom colour parsing, and a model name from a type code. Each row
 * streams its input into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <optional>

#include "devices/CustomColour.h"
#include "devices/MainWindowServices.h"
#include "devices/ToneLookups.h"

namespace {

// Types 4, 7, 21 and 24 take named tones, and types 6 and 14 take "Tone N" names. Matching is
// exact in case and spacing, so "standard" or "Angel  Feet" fall back to tune 1, just as a name
// from the other list does.
TEST(ToneLookups, TuneIndexByLightTypeAndName) {
    struct Case {
        DeviceTypeCode type;
        const char* name;
        int tune;
    };
    const Case cases[] = {
        {4, "Standard", 1},
        {4, "Ringading", 2},
        {7, "Millepede", 5},
        {21, "Angel Feet", 13},
        {24, "Ding", 14},
        {6, "Tone 1", 1},
        {6, "Tone 10", 10},
        {14, "Tone 14", 14},
        // A name of the other list, a near miss or an empty name gives the first tune.
        {6, "Standard", 1},
        {4, "Tone 3", 1},
        {14, "Ding", 1},
        {4, "standard", 1},
        {4, "Angel  Feet", 1},
        {4, "No Tone", 1},
        {4, "", 1},
        {6, "Tone 15", 1},
    };
    for (const Case& c : cases) {
        // The type is widened to int so that the failing row's type prints as a number.
        EXPECT_EQ(GetMusicIndexToPlay(c.type, c.name), c.tune) << int(c.type) << " " << c.name;
    }
}

TEST(ToneLookups, VolumeLevelByText) {
    struct Case {
        const char* text;
        int level;
    };
    // Only the five exact texts map to a level. "100%" without its space, "60 %" and a bare "0"
    // all give level 2.
    const Case cases[] = {{"0 %", 1},  {"25 %", 2}, {"50 %", 5}, {"75 %", 7}, {"100 %", 10},
                          {"100%", 2}, {"", 2},     {"60 %", 2}, {"0", 2}};
    for (const Case& c : cases) EXPECT_EQ(GetVolumeLevel(c.text), c.level) << c.text;
}

TEST(CustomColour, ReadsExactlyThreeDecimalIntegersUpTo255) {
    using Rgb = std::array<std::uint8_t, 3>;
    struct Case {
        const char* text;
        std::optional<Rgb> rgb;
    };
    // Leading zeros never count against a field, so the long zero-padded "…10" reads as 10. Twenty
    // significant digits are refused because the value passes 255. A field may follow a space
    // after its comma but must otherwise be decimal digits only.
    const Case cases[] = {
        {"10,20,30", Rgb{10, 20, 30}},
        {"0,0,0", Rgb{0, 0, 0}},
        {"000,0,0", Rgb{0, 0, 0}},
        {"0, 150, 0", Rgb{0, 150, 0}},
        {"255,255,255", Rgb{255, 255, 255}},
        {"0000000000000000000010,0,0", Rgb{10, 0, 0}},
        // Forms another reader would take for a different number are refused.
        {"0x1F,0,0", std::nullopt},
        {"1e2,0,0", std::nullopt},
        {"1.5,0,0", std::nullopt},
        {"+7,0,0", std::nullopt},
        {"-1,0,0", std::nullopt},
        {"256,1,2", std::nullopt},
        {"12345678901234567890,0,0", std::nullopt},
        {"12abc,0,0", std::nullopt},
        {"a,b,c", std::nullopt},
        {",,", std::nullopt},
        {"10,20", std::nullopt},
        {"10,20,30,40", std::nullopt},
        {"", std::nullopt},
        {"10;20;30", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCustomColour(c.text), c.rgb) << c.text;
}

TEST(DeviceNames, ModelNameByType) {
    EXPECT_EQ(DeviceNameForType(2), "Veduzuzazo Zevozaze");
    EXPECT_EQ(DeviceNameForType(24), "Rozudevure Viza");
    EXPECT_EQ(DeviceNameForType(14), "Didezodora Rirezara");
    EXPECT_EQ(DeviceNameForType(22), "Divarovizo Davi");
    EXPECT_EQ(DeviceNameForType(17), "Orvent Nameplate");
    EXPECT_EQ(DeviceNameForType(21), "Signalcast");
    // Type codes with no model name give an empty string rather than failing.
    for (DeviceTypeCode t : {0, 10, 11, 12, 18, 25}) EXPECT_EQ(DeviceNameForType(t), "") << int(t);
}

}  // namespace
