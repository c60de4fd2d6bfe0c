#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "lightcontrol/NameDisplayLayout.h"

namespace {

// A small font for layout cases, independent of the generated bitmaps: height 10 (two row bytes);
// every glyph 9 pixels wide unless listed, with its top row full and, in its first column only,
// its bottom row set; "." draws only that bottom pixel.
class TestFont {
public:
    explicit TestFont(const std::map<char, int>& widths = {}) {
        for (int i = 0; i < LcdFonts::kGlyphCount; ++i) {
            const char c = static_cast<char>(LcdFonts::kFirstCharacter + i);
            const auto it = widths.find(c);
            const int width = it != widths.end() ? it->second : 9;
            const int stride = (width + 7) / 8;
            glyphs_[static_cast<std::size_t>(i)] = {width, static_cast<std::int32_t>(bitmap_.size())};
            for (int row = 0; row < kHeight; ++row)
                for (int b = 0; b < stride; ++b) {
                    std::uint8_t byte = 0;
                    for (int bit = 0; bit < 8 && b * 8 + bit < width; ++bit) {
                        const int column = b * 8 + bit;
                        const bool on = (row == 0 && c != '.') || (row == kHeight - 1 && column == 0);
                        if (on) byte |= static_cast<std::uint8_t>(0x80 >> bit);
                    }
                    bitmap_.push_back(byte);
                }
        }
        record_ = {99, kHeight, 0, 9, glyphs_, bitmap_, "test"};
    }
    TestFont(const TestFont&) = delete;  // the record points into this object
    TestFont& operator=(const TestFont&) = delete;
    LcdFonts font() const { return LcdFonts(record_); }

private:
    static constexpr int kHeight = 10;
    std::array<LcdGlyph, LcdFonts::kGlyphCount> glyphs_{};
    std::vector<std::uint8_t> bitmap_;
    LcdFontRecord record_{};
};

std::string reportText(const std::array<std::uint8_t, 64>& report) {
    for (std::size_t i = 10; i < report.size(); ++i) EXPECT_EQ(report[i], 0) << "byte " << i;
    return std::string(report.begin(), report.begin() + 10);
}

int absoluteColumn(const NameDisplayPixelCommand& c) {
    return c.byColumn + (c.byBank == 1 ? 0 : c.byBank == 2 ? 61 : 141);
}

TEST(NameDisplayLayoutTest, FontTwelveAGivesExactlyTheSixReferenceCommands) {
    const LcdFonts font(12);
    const NameDisplayLayout layout = layoutNameDisplayText(font, "A");
    EXPECT_EQ(layout.nStartColumn, 98);
    std::vector<std::string> texts;
    for (const auto& c : layout.commands) texts.push_back(reportText(nameDisplayPixelReport(c)));
    EXPECT_EQ(texts, (std::vector<std::string>{"0702002520", "070200263e", "070200270b", "070200280c",
                                               "0702002930", "0702002a20"}));
}

TEST(NameDisplayLayoutTest, ColumnsMapToBanks) {
    const std::pair<int, NameDisplayBankColumn> cases[] = {{0, {1, 0}},   {60, {1, 60}},  {61, {2, 0}},
                                                           {98, {2, 37}}, {140, {2, 79}}, {141, {3, 0}},
                                                           {201, {3, 60}}};
    for (const auto& [x, expected] : cases) {
        const auto got = nameDisplayBankColumn(x);
        EXPECT_EQ(got.byBank, expected.byBank) << x;
        EXPECT_EQ(got.byColumn, expected.byColumn) << x;
    }
}

TEST(NameDisplayLayoutTest, FitsShortensAndCentres) {
    const TestFont plain;
    const TestFont dots({{'.', 1}});
    const LcdFonts font = plain.font();
    const LcdFonts narrowDots = dots.font();
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";  // 20 x (9 + 1) = 200 pixels: fits
    struct Case {
        const LcdFonts* font;
        std::string text;
        std::string drawn;
        int start;
    };
    const Case cases[] = {
        {&font, twenty, twenty, (202 - 199) / 2},
        // One word too wide: the part that fits less three characters, then "...".
        {&font, twenty + "UV", "ABCDEFGHIJKLMNOPQ...", (202 - 199) / 2},
        // Several words too wide: the first word alone, centred on its own width.
        {&font, "AB " + twenty, "AB", (202 - 19) / 2},
        // Too wide and starting with a space: the first word is empty, nothing is drawn.
        {&font, " " + twenty + "UV", "", 0},
        {&font, "", "", 0},
        // Only spaces: fits and draws nothing.
        {&font, "     ", "     ", (202 - (5 * 2 + 4)) / 2},
        // Beyond 62 characters only the first 62 are laid out; they fit, so no "...".
        {&narrowDots, std::string(70, '.'), std::string(62, '.'), (202 - (62 + 61)) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const NameDisplayLayout layout = layoutNameDisplayText(*c.font, c.text);
        EXPECT_EQ(layout.strText, c.drawn);
        EXPECT_EQ(layout.nStartColumn, c.start);
        if (c.drawn.find_first_not_of(' ') == std::string::npos) {
            EXPECT_TRUE(layout.commands.empty());
        }
    }
}

TEST(NameDisplayLayoutTest, DrawsColumnByColumnAndSkipsBlankRowBytes) {
    const TestFont plain;
    const LcdFonts font = plain.font();
    const NameDisplayLayout layout = layoutNameDisplayText(font, "A A");
    // Each "A": first column rows 0 and 9 (two commands), eight more columns with row 0 only.
    ASSERT_EQ(layout.commands.size(), 2u * (2 + 8));
    const int start = (202 - (9 + 1 + 2 + 1 + 9)) / 2;
    EXPECT_EQ(absoluteColumn(layout.commands[0]), start);
    EXPECT_EQ(layout.commands[0], (NameDisplayPixelCommand{nameDisplayBankColumn(start).byBank, 0,
                                                           nameDisplayBankColumn(start).byColumn, 0x01}));
    EXPECT_EQ(layout.commands[1].byRowByte, 1);
    EXPECT_EQ(layout.commands[1].byPixels, 0x02);
    EXPECT_EQ(absoluteColumn(layout.commands[2]), start + 1);
    // The second "A" begins after 9 columns, the spacing, the space's 2 and the spacing again.
    EXPECT_EQ(absoluteColumn(layout.commands[10]), start + 9 + 1 + 2 + 1);
}

TEST(NameDisplayLayoutTest, CharactersBeyondTildeAreDrawnAsQuestionMarks) {
    EXPECT_EQ(nameDisplayCharacters("José"), "Jos?");
    EXPECT_EQ(nameDisplayCharacters("é"), "?");
    EXPECT_EQ(nameDisplayCharacters("a\x7f"
                                    "b"),
              "a?b");
    EXPECT_EQ(nameDisplayCharacters("\xff\xc3"), "??");  // stray bytes
    EXPECT_EQ(nameDisplayCharacters("\xF0\x9F\x98\x80!"), "?!");

    // "?" is measured with its own width: at 30 pixels, six fit (186) and a seventh does not.
    const TestFont wideQuestionMark({{'?', 30}});
    const LcdFonts font = wideQuestionMark.font();
    EXPECT_EQ(layoutNameDisplayText(font, "éééééé").strText, "??????");
    EXPECT_EQ(layoutNameDisplayText(font, "ééééééé").strText, "???...");
    const NameDisplayLayout jose = layoutNameDisplayText(font, "José");
    EXPECT_EQ(jose.strText, "Jos?");
    EXPECT_EQ(jose.nStartColumn, (202 - (3 * 9 + 30 + 3)) / 2);
}

TEST(NameDisplayLayoutTest, ShortenedTextStillFitsWhenTheDotsAreWide) {
    // "i" costs 4 pixels, "." 30: dropping three characters for "..." is not enough.
    const TestFont wideDots({{'i', 3}, {'.', 29}});
    const LcdFonts font = wideDots.font();
    const NameDisplayLayout layout = layoutNameDisplayText(font, std::string(60, 'i'));
    EXPECT_EQ(layout.strText, std::string(28, 'i') + "...");
    for (const auto& c : layout.commands) EXPECT_LE(absoluteColumn(c), 201);
    ASSERT_FALSE(layout.commands.empty());
    EXPECT_GE(layout.nStartColumn, 0);
}

TEST(NameDisplayLayoutTest, RealFontsKeepEveryCommandOnTheDisplay) {
    const std::string text = "Wolfeschlegelsteinhausenbergerdorff Maximilian";
    for (int type = 1; type <= LcdFonts::kFontTypeCount; ++type) {
        SCOPED_TRACE(type);
        const LcdFonts font(type);
        const NameDisplayLayout layout = layoutNameDisplayText(font, text);
        EXPECT_FALSE(layout.strText.empty());
        for (const auto& c : layout.commands) {
            EXPECT_LE(absoluteColumn(c), 201);
            EXPECT_LT(c.byRowByte * 8, font.height());
            EXPECT_NE(c.byPixels, 0);
        }
    }
}

}  // namespace
