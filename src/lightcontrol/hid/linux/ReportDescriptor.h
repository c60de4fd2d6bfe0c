#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace hid {

// The primary usage of a HID report descriptor: the usage that names the device's first
// application collection, i.e. the first Usage local item of the items that open that collection.
// Only short items are interpreted; long items are skipped. A 4-byte Usage carries its usage page
// in the high half; only the low 16 bits (the usage itself) are returned.
// Returns nothing when the descriptor is truncated or has no application collection with a Usage.
std::optional<std::uint32_t> primaryUsageOf(std::span<const std::uint8_t> descriptor);

}  // namespace hid
