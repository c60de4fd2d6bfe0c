#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lightcontrol/fonts/LcdFonts.h"

// Laying out one line of pixel-rendered text on the name display, without talking to a device:
// which characters are drawn (fitted to the width, shortened, centred) and the pixel commands
// that draw them, column by column.

inline constexpr int kNameDisplayColumns = 202;
inline constexpr int kNameDisplayRows = 32;
// At most this many characters of a text are laid out or sent as plain text.
inline constexpr std::size_t kNameDisplayMaxCharacters = 62;

// One pixel command: eight pixels (one row byte) of one column. Banks are 1 to 3.
struct NameDisplayPixelCommand {
    std::uint8_t byBank;
    std::uint8_t byRowByte;
    std::uint8_t byColumn;  // within the bank
    std::uint8_t byPixels;  // bit i is row 8 * byRowByte + i
    bool operator==(const NameDisplayPixelCommand&) const = default;
};

struct NameDisplayLayout {
    std::string strText;  // the characters drawn, after fitting and shortening
    int nStartColumn = 0;
    std::vector<NameDisplayPixelCommand> commands;  // in drawing order, none all-zero
};

// Display column 0-201 as its bank (1: 0-60, 2: 61-140, 3: 141-201) and column within the bank.
struct NameDisplayBankColumn {
    std::uint8_t byBank;
    std::uint8_t byColumn;
};
NameDisplayBankColumn nameDisplayBankColumn(int column);

// The text as the display's characters: one byte per character, every character beyond "~"
// (and every byte that is not valid UTF-8) replaced by "?".
std::string nameDisplayCharacters(std::string_view utf8Text);

// A character's width: 2 for the space, the glyph's width for "!" to "~", 0 for anything else.
int nameDisplayCharacterWidth(const LcdFonts& font, char character);

// Fits display characters to the width (at most kNameDisplayMaxCharacters of them): the whole
// text when it fits; else its first word when the part that fits holds a space; else that part
// shortened and ended with "...", so that it still fits.
std::string fitNameDisplayText(const LcdFonts& font, std::string_view characters);

// Lays out a UTF-8 text in a font: fit, centre, and one command per non-blank row byte of every
// drawn column. Nothing reaches past the last column.
NameDisplayLayout layoutNameDisplayText(const LcdFonts& font, std::string_view utf8Text);

// The 64-byte report of a pixel command: "07" and bank, row byte, column and pixels as two
// lower-case hex digits each, then zero bytes.
std::array<std::uint8_t, 64> nameDisplayPixelReport(const NameDisplayPixelCommand& command);
