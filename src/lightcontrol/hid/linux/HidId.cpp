/*
 * Splits a HID_ID value at its first two colons and parses each of the three fields as
 * hexadecimal; one bad field fails the whole value.
 */
#include "lightcontrol/hid/linux/HidId.h"

#include <charconv>

namespace hid {

namespace {

std::optional<std::uint32_t> parseHexField(std::string_view field) {
    if (field.empty() || field.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    // Trailing characters that are not hex digits, as in "12zz", leave end short and fail the
    // field.
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<HidId> parseHidId(std::string_view text) {
    const auto first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto bus = parseHexField(text.substr(0, first));
    const auto vendor = parseHexField(text.substr(first + 1, second - first - 1));
    // The product field runs to the end, so any third colon falls inside it and fails it.
    const auto product = parseHexField(text.substr(second + 1));
    if (!bus || !vendor || !product) return std::nullopt;
    return HidId{*bus, *vendor, *product};
}

}  // namespace hid
