/*
 * Implements the substring test and the Base64 encoder; both take optional texts and treat an
 * absent text apart from the empty one.
 */
#include "core/StringUtils.h"

#include <array>
#include <cstdint>

bool StringUtils::IsString1ContainsString2(Text text1, Text text2) const {
    // Checked first, so an absent text1 gives true even when text2 is absent too.
    if (!text1) return true;
    if (!text2 || text2->empty()) return false;
    return text1->find(*text2) != std::string_view::npos;
}

std::optional<std::string> StringUtils::encodeStringToBase64(Text text) const {
    if (!text) return std::nullopt;
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string_view in = *text;
    std::string out;
    // Four characters per started group of three bytes: 4 bytes make 2 groups, so 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes becomes a 24-bit number cut into four 6-bit alphabet indexes.
    for (; i + 3 <= in.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8 |
                                static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = in.size() - i;
    // One or two leftover bytes are zero-filled and padded: "M" gives "TQ==", "Ma" gives "TWE=".
    if (rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

StringUtils& sharedStringUtils() {
    // Holds no state, so one constant-initialised instance serves every thread.
    static StringUtils instance;
    return instance;
}
