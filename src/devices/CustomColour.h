#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Red, green and blue of a custom colour text: exactly three decimal integers 0-255 joined by
// ",", each of digits only (leading zeros allowed) with optional blanks around it. Nothing for any
// other text (a sign, a fraction, an exponent, a hex form, a value above 255), so the page's check
// and the light read a text the same way.
std::optional<std::array<std::uint8_t, 3>> ParseCustomColour(std::string_view text);
