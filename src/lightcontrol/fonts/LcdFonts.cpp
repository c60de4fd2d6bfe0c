/*
 * Looks up glyphs of one font record by character. Each glyph gives an offset and width into a
 * shared bitmap of height rows, ceil(width / 8) bytes per row, leftmost pixel in the high bit.
 * Every lookup checks its ranges and answers empty or false instead of reading outside the record.
 */
#include "lightcontrol/fonts/LcdFonts.h"

namespace {

// One glyph row of width pixels, rounded up to whole bytes: width 9 takes 2, and zero or negative
// widths take none.
std::size_t bytesPerRow(std::int32_t width) {
    return width > 0 ? (static_cast<std::size_t>(width) + 7) / 8 : 0;
}

}  // namespace

bool LcdFonts::isFontType(int fontType) { return fontType >= 1 && fontType <= kFontTypeCount; }

const LcdFontRecord* LcdFonts::builtInFont(int fontType) {
    if (!isFontType(fontType)) return nullptr;
    const auto records = lcdFontRecords();
    const auto index = static_cast<std::size_t>(fontType - 1);
    return index < records.size() ? &records[index] : nullptr;
}

LcdFonts::LcdFonts(int fontType) {
    if (const LcdFontRecord* font = builtInFont(fontType)) {
        font_ = *font;
        bValid_ = true;
    }
}

LcdFonts::LcdFonts(const LcdFontRecord& font) : font_(font), bValid_(true) {}

std::optional<LcdGlyph> LcdFonts::glyph(int character) const {
    if (character < kFirstCharacter || character > kLastCharacter) return std::nullopt;
    const auto index = static_cast<std::size_t>(character - kFirstCharacter);
    if (index >= font_.glyphs.size()) return std::nullopt;
    return font_.glyphs[index];
}

std::span<const std::uint8_t> LcdFonts::glyphBitmap(int character) const {
    const auto g = glyph(character);
    if (!g || g->nOffset < 0 || font_.nHeight <= 0) return {};
    const std::size_t size = bytesPerRow(g->nWidth) * static_cast<std::size_t>(font_.nHeight);
    const auto offset = static_cast<std::size_t>(g->nOffset);
    // The offset is tested first so that bitmap.size() - offset cannot wrap, and the size is
    // compared against what remains, so the sum is never formed.
    if (offset > font_.bitmap.size() || size > font_.bitmap.size() - offset) return {};
    return font_.bitmap.subspan(offset, size);
}

bool LcdFonts::glyphPixel(int character, int row, int column) const {
    const auto g = glyph(character);
    if (!g || row < 0 || row >= font_.nHeight || column < 0 || column >= g->nWidth) return false;
    const auto bytes = glyphBitmap(character);
    const std::size_t index =
        static_cast<std::size_t>(row) * bytesPerRow(g->nWidth) + static_cast<std::size_t>(column) / 8;
    if (index >= bytes.size()) return false;
    // Column 10 of a 12-wide glyph on row 3 reads byte 3 * 2 + 1 = 7 with mask 0x80 >> 2 = 0x20.
    return (bytes[index] & (0x80u >> (column % 8))) != 0;
}
