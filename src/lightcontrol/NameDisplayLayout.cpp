/*
 * Turns UTF-8 text into pixel commands for a name display. Each character is first reduced to one
 * byte the font covers, with anything else becoming '?'. The text is then shortened to fit the
 * display's width, centred, and each glyph column is split into 8-row bytes addressed by a bank
 * and a column within that bank. Only non-zero pixel bytes become commands, so blank glyph areas
 * produce no report. No state survives between calls.
 */
#include "lightcontrol/NameDisplayLayout.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kReplacement = '?';
constexpr std::string_view kEllipsis = "...";

// Bank boundaries: bank 1 holds columns 0-60, bank 2 61-140, bank 3 141-201.
constexpr int kBank2First = 61;
constexpr int kBank3First = 141;

// Length of the UTF-8 sequence that starts with this byte, or 0 when it cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    // Continuation bytes 0x80-0xBF, 0xC0, 0xC1 and 0xF5 and above all give 0, so each of them is
    // treated as a stray byte.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Sum of width plus spacing over the characters.
int advanceOf(const LcdFonts& font, std::string_view text) {
    int sum = 0;
    for (char c : text) sum += nameDisplayCharacterWidth(font, c) + font.spacing();
    return sum;
}

}  // namespace

NameDisplayBankColumn nameDisplayBankColumn(int column) {
    // For example, column 100 gives bank 2, column 39, and column 201 gives bank 3, column 60. The
    // range is not checked here; the layout passes only x values inside the display.
    if (column < kBank2First) return {1, static_cast<std::uint8_t>(column)};
    if (column < kBank3First) return {2, static_cast<std::uint8_t>(column - kBank2First)};
    return {3, static_cast<std::uint8_t>(column - kBank3First)};
}

std::string nameDisplayCharacters(std::string_view utf8Text) {
    std::string out;
    out.reserve(utf8Text.size());
    for (std::size_t i = 0; i < utf8Text.size();) {
        const auto lead = static_cast<unsigned char>(utf8Text[i]);
        std::size_t length = sequenceLength(lead);
        // A sequence cut short by the end of the text counts as invalid.
        bool valid = length > 0 && i + length <= utf8Text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(utf8Text[i + k]) & 0xC0) == 0x80;
        if (!valid) {  // a stray byte stands for one unknown character
            out += kReplacement;
            // The scan advances a single byte so that the next byte is tested again as a possible
            // lead. For example, "\xC3A" gives "?A".
            ++i;
            continue;
        }
        // A valid multi-byte sequence stands for one character and becomes a single '?'. For
        // example, "é" (C3 A9) gives "?". A one-byte character above LcdFonts::kLastCharacter also
        // becomes '?'.
        out += (length == 1 && lead <= LcdFonts::kLastCharacter) ? static_cast<char>(lead) : kReplacement;
        i += length;
    }
    return out;
}

int nameDisplayCharacterWidth(const LcdFonts& font, char character) {
    if (character == ' ') return font.spaceWidth();
    const auto glyph = font.glyph(static_cast<unsigned char>(character));
    // A character with no glyph has width 0, and a negative width is clamped to 0.
    return glyph ? std::max(glyph->nWidth, 0) : 0;
}

std::string fitNameDisplayText(const LcdFonts& font, std::string_view characters) {
    const std::string_view text =
        characters.substr(0, std::min(characters.size(), kNameDisplayMaxCharacters));
    std::size_t cut = text.size();
    int sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Spacing is counted after every character, including the last one. This fit test is
        // therefore stricter by one spacing than the width used for centring.
        sum += nameDisplayCharacterWidth(font, text[i]) + font.spacing();
        if (sum > kNameDisplayColumns) {
            // cut is the index of the first character that does not fit.
            cut = i;
            break;
        }
    }
    const std::string_view kept = text.substr(0, cut);
    if (cut == text.size()) return std::string(kept);

    // Several words: the first word alone (empty when the text starts with a space).
    const auto space = kept.find(' ');
    if (space != std::string_view::npos) return std::string(kept.substr(0, space));

    // One word: cut three more characters for "...", and more while the dots do not fit.
    std::size_t length = kept.size() - std::min<std::size_t>(kept.size(), kEllipsis.size());
    // The loop can reach length 0 and then returns "..." alone, even when the dots themselves
    // overflow.
    while (length > 0 &&
           advanceOf(font, kept.substr(0, length)) + advanceOf(font, kEllipsis) > kNameDisplayColumns)
        --length;
    return std::string(kept.substr(0, length)) + std::string(kEllipsis);
}

NameDisplayLayout layoutNameDisplayText(const LcdFonts& font, std::string_view utf8Text) {
    NameDisplayLayout layout;
    layout.strText = fitNameDisplayText(font, nameDisplayCharacters(utf8Text));
    // An empty result keeps the default start column and no commands.
    if (layout.strText.empty()) return layout;

    int total = 0;
    for (char c : layout.strText) total += nameDisplayCharacterWidth(font, c);
    // Spacing is counted only in the gaps between characters. The empty check above keeps size() -
    // 1 from wrapping.
    total += static_cast<int>(layout.strText.size() - 1) * font.spacing();
    // A text wider than the display starts at 0. For example, a total of 100 on 202 columns starts
    // at column 51.
    layout.nStartColumn = (kNameDisplayColumns - std::min(total, kNameDisplayColumns)) / 2;

    const int height = std::min(font.height(), kNameDisplayRows);
    int x = layout.nStartColumn;
    for (char c : layout.strText) {
        const auto character = static_cast<unsigned char>(c);
        if (c == ' ') {
            x += font.spaceWidth();
        } else if (const auto glyph = font.glyph(character)) {
            // x advances even for clipped columns, so the characters that follow keep their
            // places.
            for (int column = 0; column < glyph->nWidth; ++column, ++x) {
                if (x < 0 || x >= kNameDisplayColumns) continue;  // clipped at the display's edge
                const NameDisplayBankColumn where = nameDisplayBankColumn(x);
                // Row byte k covers rows 8k to 8k+7, with bit b holding row 8k+b. The last byte is
                // partial when the height is not a multiple of 8.
                for (int rowByte = 0; rowByte * 8 < height; ++rowByte) {
                    std::uint8_t pixels = 0;
                    for (int bit = 0; bit < 8 && rowByte * 8 + bit < height; ++bit)
                        if (font.glyphPixel(character, rowByte * 8 + bit, column))
                            pixels |= static_cast<std::uint8_t>(1u << bit);
                    if (pixels != 0)
                        layout.commands.push_back(
                            {where.byBank, static_cast<std::uint8_t>(rowByte), where.byColumn, pixels});
                }
            }
        }
        // Every character, spaces and glyphless ones included, is followed by the spacing.
        x += font.spacing();
    }
    return layout;
}

std::array<std::uint8_t, 64> nameDisplayPixelReport(const NameDisplayPixelCommand& command) {
    std::array<std::uint8_t, 64> report{};
    // The buffer holds ten hex characters plus snprintf's terminator. The terminator is not
    // copied, so bytes 10-63 stay zero.
    char text[11];
    std::snprintf(text, sizeof text, "07%02x%02x%02x%02x", command.byBank, command.byRowByte,
                  command.byColumn, command.byPixels);
    std::copy(text, text + 10, report.begin());
    return report;
}
