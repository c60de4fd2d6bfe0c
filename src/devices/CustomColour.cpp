#include "devices/CustomColour.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The low 8 bits of the part's leading integer. Reading modulo 256 keeps long digit runs from
// overflowing and gives the same low bits.
std::uint8_t leadingIntegerLowByte(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size() && isBlank(part[i])) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    unsigned value = 0;
    while (i < part.size() && part[i] >= '0' && part[i] <= '9') {
        value = (value * 10 + static_cast<unsigned>(part[i] - '0')) & 0xFFu;
        ++i;
    }
    if (negative) value = (256u - value) & 0xFFu;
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
        if (parts == rgb.size()) return std::nullopt;
        rgb[parts++] = leadingIntegerLowByte(part);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts != rgb.size()) return std::nullopt;
    return rgb;
}
