/*
 * Checks the built-in display fonts of LcdFonts against a table of expected metrics. For each font
 * it walks the glyph table and bitmap to confirm their layout: offsets follow one another, rows
 * are padded to whole bytes with zero padding bits, every glyph draws something, and the bitmap is
 * exactly the glyphs back to back. Further tests pin one reference glyph's bytes and pixels, show
 * that types and characters outside a font find nothing, and show that an injected record whose
 * glyphs run past its bitmap reads those glyphs as empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "lightcontrol/fonts/LcdFonts.h"

namespace {

// One expected font: its type number, cell height in pixel rows, text start offset, and the width
// of its widest glyph.
struct FontRow {
    int type;
    int height;
    int startOffset;
    int widest;
};

// The display's fonts: cell height, text start offset and widest glyph of each font type.
constexpr std::array<FontRow, 19> kDisplayFonts = {{
    {1, 10, 22, 9},   {2, 11, 25, 11}, {3, 11, 25, 11},  {4, 15, 25, 12},  {5, 19, 25, 17},
    {6, 22, 27, 20},  {7, 25, 28, 22}, {8, 15, 25, 15},  {9, 24, 28, 14},  {10, 27, 30, 15},
    {11, 26, 27, 21}, {12, 8, 25, 8},  {13, 12, 25, 11}, {14, 19, 25, 19}, {15, 23, 26, 22},
    {16, 26, 26, 25}, {17, 11, 26, 9}, {18, 24, 26, 21}, {19, 26, 27, 23},
}};

// Bytes per bitmap row for a glyph of this pixel width, rounded up to whole bytes: width 6 gives
// 1, width 9 gives 2, width 17 gives 3.
std::size_t stride(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

TEST(LcdFontsTest, EveryFontHasTheDisplaysMetricsAndAWellFormedBitmap) {
    // The table must cover every font record, so a font added without a row here fails instead of
    // going unchecked.
    ASSERT_EQ(lcdFontRecords().size(), kDisplayFonts.size());
    for (const FontRow& row : kDisplayFonts) {
        SCOPED_TRACE("font " + std::to_string(row.type));
        const LcdFonts font(row.type);
        ASSERT_TRUE(font.isValid());
        EXPECT_EQ(font.height(), row.height);
        EXPECT_EQ(font.textStartOffset(), row.startOffset);
        EXPECT_EQ(font.widestGlyph(), row.widest);

        const auto glyphs = font.glyphTable();
        ASSERT_EQ(glyphs.size(), static_cast<std::size_t>(LcdFonts::kGlyphCount));
        // offset sums the bitmap sizes of the glyphs seen so far; each glyph's nOffset must equal
        // that sum, and the final sum must equal the whole bitmap.
        std::size_t offset = 0;
        int widest = 0;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const int character = LcdFonts::kFirstCharacter + static_cast<int>(i);
            SCOPED_TRACE(std::string("glyph '") + static_cast<char>(character) + "'");
            const LcdGlyph g = glyphs[i];
            ASSERT_GE(g.nWidth, 1);
            EXPECT_EQ(static_cast<std::size_t>(g.nOffset), offset) << "offsets must be cumulative";
            widest = std::max(widest, g.nWidth);

            const auto bytes = font.glyphBitmap(character);
            // A glyph has height rows of stride bytes each: width 9 in an 8-row font takes 2 * 8 =
            // 16 bytes.
            ASSERT_EQ(bytes.size(), stride(g.nWidth) * static_cast<std::size_t>(row.height));
            // Pixels fill each row from the high bit down, so the unused low bits of a row's last
            // byte form the mask: width 6 gives 0xFF >> 6 = 0x03, and a width that is a multiple
            // of 8 leaves no padding.
            const std::uint8_t padding = g.nWidth % 8 ? static_cast<std::uint8_t>(0xFF >> (g.nWidth % 8)) : 0;
            bool ink = false;
            for (int r = 0; r < row.height; ++r) {
                // Index of row r's final byte; the inner loop walks back over all stride bytes of
                // that row, so ink sees every byte of the glyph.
                const std::size_t last =
                    static_cast<std::size_t>(r) * stride(g.nWidth) + stride(g.nWidth) - 1;
                EXPECT_EQ(bytes[last] & padding, 0) << "row " << r << " has bits beyond the width";
                for (std::size_t b = 0; b < stride(g.nWidth); ++b) ink = ink || bytes[last - b] != 0;
            }
            EXPECT_TRUE(ink) << "a printable character must draw something";
            offset += bytes.size();
        }
        EXPECT_EQ(widest, row.widest);
        EXPECT_EQ(font.bitmap().size(), offset) << "the bitmap holds exactly the glyphs, back to back";
    }
}

TEST(LcdFontsTest, Font12AIsTheDisplaysReferenceGlyph) {
    const LcdFonts font(12);
    const auto a = font.glyph('A');
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->nWidth, 6);
    // Font 12 is 8 rows high and at most 8 wide, so each of the 32 glyphs before 'A' takes 8
    // bytes: 32 * 8 = 256.
    EXPECT_EQ(a->nOffset, 256);
    // Counted from '!' (0x21), table index 32 is 'A' (0x41), so the table entry and glyph('A')
    // must agree.
    EXPECT_EQ(font.glyphTable()[32].nOffset, 256);
    // One byte per row over 8 rows; the last two rows are blank.
    const std::vector<std::uint8_t> expected = {0x20, 0x60, 0x50, 0x70, 0x48, 0xCC, 0x00, 0x00};
    const auto bytes = font.glyphBitmap('A');
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    // Bottom row of the drawn part: 0xCC is ##..## over six columns.
    const bool row5[6] = {true, true, false, false, true, true};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(font.glyphPixel('A', 5, c), row5[c]) << "column " << c;
}

TEST(LcdFontsTest, LookupsOutsideTheFontFindNothing) {
    for (int type : {0, -1, 20, 1000}) {
        SCOPED_TRACE(type);
        const LcdFonts font(type);
        EXPECT_FALSE(LcdFonts::isFontType(type));
        EXPECT_EQ(LcdFonts::builtInFont(type), nullptr);
        EXPECT_FALSE(font.isValid());
        EXPECT_EQ(font.height(), 0);
        EXPECT_TRUE(font.glyphTable().empty());
        EXPECT_FALSE(font.glyph('A').has_value());
        EXPECT_FALSE(font.glyphPixel('A', 0, 0));
    }

    const LcdFonts font(12);
    EXPECT_TRUE(font.glyph('!').has_value());
    EXPECT_TRUE(font.glyph('~').has_value());
    // Space, DEL, a byte above 0x7F, a value past one byte and negative values all fall outside
    // the '!' to '~' range.
    for (int character : {0, int{' '}, 0x7F, 0xE9, 0x100, -1, -23}) {
        SCOPED_TRACE(character);
        EXPECT_FALSE(font.glyph(character).has_value());
        EXPECT_TRUE(font.glyphBitmap(character).empty());
        EXPECT_FALSE(font.glyphPixel(character, 0, 0));
    }
    // 'A' of font 12 has its pixel set at row 0, column 2; rows and columns beyond the glyph are off.
    EXPECT_TRUE(font.glyphPixel('A', 0, 2));
    // Rows -1 and 8 lie outside the 8-row cell and column -1 is negative; columns 6 and 7 sit
    // inside the row's byte but past width 6, so pixels are bounded by the width, not by the byte.
    for (auto [row, column] : {std::pair{-1, 2}, {8, 2}, {0, -1}, {5, 6}, {5, 7}})
        EXPECT_FALSE(font.glyphPixel('A', row, column)) << row << "," << column;
}

TEST(LcdFontsTest, AnInjectedFontWhoseGlyphsOverrunItsBitmapReadsAsEmpty) {
    // Three rows of one byte for "!" and '"', then a glyph claiming bytes the bitmap lacks.
    std::array<LcdGlyph, LcdFonts::kGlyphCount> glyphs{};
    // Width 3 at offset 0 takes bytes 0 to 2, one byte per row for 3 rows; the next glyph, width 2
    // at offset 3, takes bytes 3 to 5.
    glyphs[0] = {3, 0};
    glyphs[1] = {2, 3};
    glyphs[2] = {9, 6};  // needs 6 bytes, only 0 left
    // Every later glyph points far past the 6-byte bitmap, so its read must be refused instead of
    // running off the end.
    for (std::size_t i = 3; i < glyphs.size(); ++i) glyphs[i] = {1, 1 << 30};
    const std::array<std::uint8_t, 6> bitmap = {0xE0, 0x40, 0xE0, 0xC0, 0x00, 0xC0};
    const LcdFontRecord record{99, 3, 0, 9, glyphs, bitmap, "test"};
    const LcdFonts font(record);

    // A record with overrunning glyphs is still valid; only those glyphs read as empty.
    EXPECT_TRUE(font.isValid());
    EXPECT_EQ(font.glyphBitmap('"').size(), 3u);
    // Row 1 of '!' is 0x40, one set bit just below the top bit, so column 1 is lit and column 0 is
    // not.
    EXPECT_TRUE(font.glyphPixel('!', 1, 1));
    EXPECT_FALSE(font.glyphPixel('!', 1, 0));
    EXPECT_TRUE(font.glyphBitmap('#').empty());
    EXPECT_FALSE(font.glyphPixel('#', 0, 0));
    EXPECT_TRUE(font.glyphBitmap('~').empty());
}

}  // namespace
