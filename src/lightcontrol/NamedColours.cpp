/*
 * Maps a named colour and a light type to what the light takes: red, green and blue levels for
 * colour-range lights, read from one table row per colour and one column per group of types, or a
 * single code byte for legacy code lights. Off has no row in the table and is answered before the
 * table is read.
 */
#include "lightcontrol/NamedColours.h"

namespace {

using Levels = std::array<std::uint8_t, 3>;

// Columns of the colour table: the lights share the levels of their column.
enum Column { kCommon, kSixFourteen, kSevenThirteen, kEdition, kColumns };

// Types 6 and 14, then 7, 13 and 22, then 21, 23 and 24 share columns; any other colour-range type
// reads the common column.
std::optional<Column> columnOf(DeviceTypeCode t) {
    if (!IsColourRangeLight(t)) return std::nullopt;
    if (t == 6 || t == 14) return kSixFourteen;
    if (t == 7 || t == 13 || t == 22) return kSevenThirteen;
    if (t == 21 || t == 23 || t == 24) return kEdition;
    return kCommon;
}

struct ColourRow {
    Levels levels[kColumns];
    std::uint8_t type1Code;
    std::uint8_t type2Code;
    // False only for orange, so legacy code lights get no code for it.
    bool hasCodes;
};

// Indexed by NamedColour (Off has no levels).
constexpr ColourRow kRows[] = {
    {{{0, 150, 0}, {0, 150, 0}, {0, 150, 0}, {0, 200, 0}}, 0xDF, 0xD8, true},
    {{{255, 0, 0}, {128, 0, 0}, {128, 0, 0}, {255, 0, 0}}, 0xEF, 0x60, true},
    {{{128, 0, 128}, {68, 0, 128}, {128, 0, 128}, {255, 0, 150}}, 0xAF, 0x20, true},
    {{{255, 60, 0}, {100, 60, 0}, {90, 60, 0}, {255, 60, 0}}, 0xCF, 0x40, true},
    {{{0, 0, 150}, {0, 0, 150}, {0, 0, 150}, {0, 0, 200}}, 0xBF, 0x35, true},
    {{{0, 255, 255}, {0, 255, 255}, {0, 255, 255}, {0, 255, 255}}, 0x9F, 0x17, true},
    {{{255, 125, 50}, {255, 125, 50}, {200, 200, 200}, {255, 125, 50}}, 0x8F, 0x07, true},
    {{{255, 15, 0}, {100, 15, 0}, {90, 20, 0}, {255, 15, 0}}, 0, 0, false},
};

constexpr std::uint8_t kOffCodeType1 = 0xFF;
constexpr std::uint8_t kOffCodeType2 = 0x73;

}  // namespace

std::optional<Levels> NamedColourLevels(NamedColour colour, DeviceTypeCode type) {
    const auto column = columnOf(type);
    if (!column || colour == NamedColour::Off) return std::nullopt;
    return kRows[static_cast<int>(colour)].levels[*column];
}

std::optional<std::uint8_t> NamedColourCode(NamedColour colour, DeviceTypeCode type) {
    if (!IsLegacyCodeLight(type)) return std::nullopt;
    // Type 1 reads the first code and every other legacy type the second: Off on type 1 is 0xFF.
    if (colour == NamedColour::Off) return type == 1 ? kOffCodeType1 : kOffCodeType2;
    const ColourRow& row = kRows[static_cast<int>(colour)];
    if (!row.hasCodes) return std::nullopt;
    return type == 1 ? row.type1Code : row.type2Code;
}
