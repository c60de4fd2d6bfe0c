/*
 * Reads a custom colour text as red, green and blue. The text is cut at each comma and each part
 * is read as one level from 0 to 255. If any part fails, or the part count is not three, the whole
 * text yields nothing.
 */
#include "devices/CustomColour.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One part: blanks, at least one digit, blanks; its value when it is 0-255.
std::optional<std::uint8_t> colourLevel(std::string_view part) {
    while (!part.empty() && isBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && isBlank(part.back())) part.remove_suffix(1);
    if (part.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Example: "256" builds 25, then 256, and is refused here. "0009" stays 9 throughout, so
        // leading zeros are accepted.
        if (value > 255) return std::nullopt;  // also keeps long digit runs from overflowing
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::array<std::uint8_t, 3>> ParseCustomColour(std::string_view text) {
    std::array<std::uint8_t, 3> rgb{};
    std::size_t parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // A fourth part is refused before it is read, so "1,2,3,4" fails here with three levels
        // already stored. An empty text is a single empty part, which colourLevel refuses.
        if (parts == rgb.size()) return std::nullopt;
        const auto level = colourLevel(part);
        if (!level) return std::nullopt;
        rgb[parts++] = *level;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Fewer than three parts end the loop early: "1,2" leaves parts at 2 and is refused.
    if (parts != rgb.size()) return std::nullopt;
    return rgb;
}
