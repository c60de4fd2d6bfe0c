#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FontPlan.h"
#include "Rasteriser.h"

// A finished glyph in the display's layout: height rows of ceil(width / 8) bytes, leftmost pixel
// in bit 7.
struct PackedGlyph {
    char cCharacter;
    int nWidth;
    int nOffset;
    std::vector<std::uint8_t> abyRows;
};

struct BuiltFont {
    FontSpec spec;
    long nWidth64 = 0;  // the em square chosen, in 1/64 pixel
    long nHeight64 = 0;
    std::string strHinting;
    int nAscentRows = 0;              // cell rows above the baseline
    std::vector<PackedGlyph> glyphs;  // "!" to "~"
    std::vector<std::string> notes;   // clipped glyphs and replaced glyphs, for the log
};

// Rasterises one font of the plan: the largest em height whose letters and digits fit the cell,
// then the em width whose widest glyph is exactly the planned width; places the baseline in the
// cell and packs the glyphs. Nothing on failure, with a reason.
std::optional<BuiltFont> buildFont(const FontSpec& spec, Rasteriser& rasteriser, std::string& error);

// Checks every rule the display relies on; returns the broken ones (empty when the font is sound).
std::vector<std::string> checkFont(const BuiltFont& font);
