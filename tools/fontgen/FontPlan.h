#pragma once
#include <cstdint>
#include <span>
#include <string>

// What one name-display font must be: its cell height, the start offset the display is given, the
// width of its widest glyph, and the free typeface it is rasterised from.
struct FontSpec {
    int nFontType;
    int nHeight;
    std::uint8_t byTextStartOffset;
    int nWidestGlyph;
    std::string strTypeface;   // family and style, as recorded in the generated source
    std::string strFile;       // font file installed by strPackage
    std::string strPackage;    // Debian package, whose copyright file gives the licence
    std::string strStandsFor;  // the typeface and size the display's font is named after, if any
    // The "Files:" pattern of the package's copyright paragraph that covers strFile ("*" when the
    // package has one licence for all its files).
    std::string strCopyrightFiles;
};

// The display's 19 fonts, in font-type order.
std::span<const FontSpec> fontPlan();
