#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "lightcontrol/fonts/LcdFontRecord.h"

// The name display's bitmap fonts and one current font. Built for one pixel-rendered text and
// dropped at its end. Every lookup is range-checked: characters outside "!".."~", rows outside the
// height and columns outside a glyph's width read as "no glyph" or "pixel off".
class LcdFonts {
public:
    static constexpr int kFontTypeCount = 19;
    static constexpr int kFirstCharacter = 0x21;  // "!"
    static constexpr int kLastCharacter = 0x7E;   // "~"
    static constexpr int kGlyphCount = kLastCharacter - kFirstCharacter + 1;
    static constexpr int kSpaceWidth = 2;  // the space has no glyph, only a width
    static constexpr int kSpacing = 1;     // pixels between characters

    // True for the font types 1 to kFontTypeCount.
    static bool isFontType(int fontType);
    // The record of a built-in font, or nullptr for a font type outside 1 to kFontTypeCount.
    static const LcdFontRecord* builtInFont(int fontType);

    // Makes the built-in font of that type current; an unknown type leaves an empty font
    // (isValid() false, height 0, no glyphs).
    explicit LcdFonts(int fontType);
    // Makes a font of the caller's current (test fonts). The record's data must outlive this object.
    explicit LcdFonts(const LcdFontRecord& font);

    bool isValid() const { return bValid_; }
    int firstCharacter() const { return kFirstCharacter; }
    int lastCharacter() const { return kLastCharacter; }
    int spaceWidth() const { return kSpaceWidth; }
    int spacing() const { return kSpacing; }
    int height() const { return font_.nHeight; }
    std::uint8_t textStartOffset() const { return font_.byTextStartOffset; }
    int widestGlyph() const { return font_.nWidestGlyph; }
    std::span<const LcdGlyph> glyphTable() const { return font_.glyphs; }
    std::span<const std::uint8_t> bitmap() const { return font_.bitmap; }

    // The glyph of a character from "!" to "~"; nothing for any other character.
    std::optional<LcdGlyph> glyph(int character) const;
    // The bytes of a character's glyph (height rows of ceil(width / 8) bytes); empty when the
    // character has no glyph or the glyph does not lie within the bitmap.
    std::span<const std::uint8_t> glyphBitmap(int character) const;
    // Whether a pixel of a character's glyph is set; false outside the glyph.
    bool glyphPixel(int character, int row, int column) const;

private:
    LcdFontRecord font_{};
    bool bValid_ = false;
};
