#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Red, green and blue of a custom colour text: exactly three decimal integers 0-255 joined by
// ",", each of digits only (leading zeros allowed) with optional blanks around it. Nothing for any
// other text (a sign, a fraction, an exponent, a hex form, a value above 255), so the page's check
// and the light read a text the same way. A value above 255 is refused, not cut to its low 8 bits
// ("300,0,0" would show red 44), and a part without digits is refused, not read as 0.
std::optional<std::array<std::uint8_t, 3>> ParseCustomColour(std::string_view text);
