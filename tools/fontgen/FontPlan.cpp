#include "FontPlan.h"

#include <array>

namespace {

const std::string kCarlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
const std::string kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
// TeX Gyre Adventor: a free typeface of the same geometric design as Century Gothic, under the
// GUST Font License, which allows its glyphs to be used in a program's own bitmaps.
const std::string kAdventor = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-regular.otf";
const std::string kAdventorFiles = "fonts/opentype/public/tex-gyre/texgyreadventor*";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

FontSpec sans(int type, int height, std::uint8_t offset, int widest) {
    return {type, height, offset, widest, "DejaVu Sans Book", kDejaVuSans, "fonts-dejavu-core", "", "*"};
}
FontSpec serif(int type, int height, std::uint8_t offset, int widest) {
    return {type, height, offset, widest, "DejaVu Serif Book", kDejaVuSerif, "fonts-dejavu-core", "", "*"};
}

// Heights, start offsets and widest glyphs are the display's own; the fonts without a name are
// given DejaVu Sans or Serif (Serif where two fonts share a size, so they still differ).
const std::array<FontSpec, 19> kPlan = {{
    sans(1, 10, 22, 9),
    sans(2, 11, 25, 11),
    serif(3, 11, 25, 11),
    sans(4, 15, 25, 12),
    sans(5, 19, 25, 17),
    {6, 22, 27, 20, "Carlito Regular", kCarlito, "fonts-crosextra-carlito", "Calibri 18 pt", "*"},
    {7, 25, 28, 22, "Carlito Regular", kCarlito, "fonts-crosextra-carlito", "Calibri 20 pt", "*"},
    serif(8, 15, 25, 15),
    sans(9, 24, 28, 14),
    sans(10, 27, 30, 15),
    serif(11, 26, 27, 21),
    sans(12, 8, 25, 8),
    serif(13, 12, 25, 11),
    serif(14, 19, 25, 19),
    {15, 23, 26, 22, "Liberation Serif Regular", kLiberationSerif, "fonts-liberation2",
     "Times New Roman 18 pt", "*"},
    {16, 26, 26, 25, "Liberation Serif Regular", kLiberationSerif, "fonts-liberation2",
     "Times New Roman 20 pt", "*"},
    sans(17, 11, 26, 9),
    {18, 24, 26, 21, "TeX Gyre Adventor Regular", kAdventor, "fonts-texgyre", "Century Gothic 18 pt",
     kAdventorFiles},
    {19, 26, 27, 23, "TeX Gyre Adventor Regular", kAdventor, "fonts-texgyre", "Century Gothic 20 pt",
     kAdventorFiles},
}};

}  // namespace

std::span<const FontSpec> fontPlan() { return kPlan; }
