#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "lightcontrol/DeviceTypeCode.h"

enum class NamedColour { Green, Red, Magenta, Yellow, Blue, Cyan, White, Orange, Off };

// Red, green and blue levels of a named colour on a light of the colour range, or nothing when
// the type has none (orange on other types, off everywhere: off is not a colour of levels).
std::optional<std::array<std::uint8_t, 3>> NamedColourLevels(NamedColour colour, DeviceTypeCode type);
// The code of a named colour (off included) on a legacy code light, or nothing.
std::optional<std::uint8_t> NamedColourCode(NamedColour colour, DeviceTypeCode type);
