#include "core/LogExcerpt.h"

#include <cstdio>

std::string logExcerpt(std::string_view text, std::size_t prefix) {
    std::string out = std::to_string(text.size()) + " bytes";
    if (text.empty()) return out;
    out += ": \"";
    for (const char c : text.substr(0, prefix)) {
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
                if (c >= 0x20 && c < 0x7F) {
                    out += c;
                } else {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                }
        }
    }
    out += '"';
    if (text.size() > prefix) out += "...";
    return out;
}
