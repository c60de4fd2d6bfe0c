#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Red, green and blue of a custom colour text: three decimal numbers joined by ",". Each part is
// read as a leading integer (blanks skipped, one sign, digits up to the first other character; no
// digits give 0) and only its low 8 bits count, so 300 gives 44 and -1 gives 255. Nothing unless
// the text has exactly three parts.
std::optional<std::array<std::uint8_t, 3>> ParseCustomColour(std::string_view text);
