/*
 * Turns one connection's sign-in values into a single escaped text and back, and reads or writes
 * that text as an AES-128 record in Base64. encode joins the values, encrypts them under the given
 * key and Base64-encodes the result. decode reverses this with the local Base64 reader below. It
 * then checks that the plaintext is UTF-8 and holds the expected number of values.
 */
#include "connections/core/CredentialRecord.h"

#include <cstdint>
#include <span>

#include "core/AES.h"
#include "core/StringUtils.h"
#include "core/Utf8.h"

namespace {

constexpr char kSeparator = ';';
constexpr char kEscape = '\\';

// Maps a character of the standard Base64 alphabet to its 6-bit value, and anything else to -1 so
// the decoder can skip padding, line breaks and spaces.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64; characters outside the alphabet, "=" among them, are skipped.
std::vector<std::uint8_t> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = base64Value(c);
        if (v < 0) continue;
        // Bits pile up 6 at a time, and a byte leaves each time 8 are waiting. Four characters
        // give 24 bits, so bytes come out after the 2nd, 3rd and 4th, and count is back at 0. Only
        // the low bits of `bits` are read, so the older bits that shift out do not matter.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return out;
}

}  // namespace

// No values and one empty value both join to the empty text.
std::string CredentialRecord::join(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += kSeparator;
        for (char c : values[i]) {
            if (c == kSeparator || c == kEscape) out += kEscape;
            out += c;
        }
    }
    return out;
}

std::vector<std::string> CredentialRecord::split(std::string_view text) {
    // Starts with one empty part, so an empty text splits into one empty value.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash as the last character has nothing to escape and stays as itself. Example:
        // a\;b;c splits into "a;b" and "c".
        if (c == kEscape && i + 1 < text.size()) {
            parts.back() += text[++i];
        } else if (c == kSeparator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::optional<std::string> CredentialRecord::encode(const std::vector<std::string>& values,
                                                    std::string_view key) {
    const std::string joined = join(values);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(joined.data());
    const auto encrypted =
        AES::AES128EncryptedDataWithKey(std::span<const std::uint8_t>(bytes, joined.size()), key);
    if (!encrypted) return std::nullopt;
    const std::string_view raw(reinterpret_cast<const char*>(encrypted->data()), encrypted->size());
    return sharedStringUtils().encodeStringToBase64(raw);
}

std::optional<std::vector<std::string>> CredentialRecord::decode(const std::optional<std::string>& record,
                                                                 std::string_view key, std::size_t parts) {
    if (!record || record->empty()) return std::nullopt;
    const std::vector<std::uint8_t> data = decodeBase64(*record);
    if (data.empty()) return std::nullopt;
    const auto plain = AES::AES128DecryptedDataWithKey(std::span<const std::uint8_t>(data), key);
    if (!plain || !IsValidUtf8(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size())))
        return std::nullopt;
    std::vector<std::string> values =
        split(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    if (values.size() != parts) return std::nullopt;
    return values;
}
