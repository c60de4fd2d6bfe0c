/*
 * Builds the excerpt byte by byte: named escapes for the quote, the backslash and common
 * whitespace, two-digit hex for other unprintable bytes, and everything else as is.
 */
#include "core/LogExcerpt.h"

std::string LogExcerpt(std::string_view data, std::size_t prefixBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view shown = data.substr(0, prefixBytes);
    // The count covers all of data, not just the shown prefix.
    std::string out = std::to_string(data.size()) + " bytes: \"";
    for (const char c : shown) {
        // Unsigned, so a byte above 0x7F compares as large and its halves index kHex within range;
        // for example, 0xE9 becomes \xe9.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte > 0x7E) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    if (data.size() > shown.size()) out += "...";
    return out;
}
