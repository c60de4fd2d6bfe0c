#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace hid {

// The bus, vendor and product of a HID device, from the kernel's HID_ID property
// ("0003:00001130:00000001": bus, vendor and product in hexadecimal).
struct HidId {
    std::uint32_t bus = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    bool operator==(const HidId&) const = default;
};

// Parses a HID_ID value; returns nothing unless it is three hexadecimal fields of at most eight
// digits each, separated by colons.
std::optional<HidId> parseHidId(std::string_view text);

}  // namespace hid
