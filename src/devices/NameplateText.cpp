/*
 * Three helpers for the nameplate window: one turns a last-name-first text into first-name-first,
 * one reads a stored Show-text flag as true or false, and one looks up the running user's full
 * name in the password database.
 */
#include "devices/NameplateText.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <vector>

std::optional<std::string> FlipNameplateName(const std::optional<std::string>& text) {
    // No text and the empty text come back unchanged.
    if (!text || text->empty()) return text;
    constexpr std::array<std::string_view, 3> kSeparators{", ", ",", " "};
    // The order matters: ", " is tried before "," so the blank after a comma is not kept in the
    // second part. With "Smith, Jane", ", " is found at 5, a is "Smith", bStart is 7 and there is
    // no second separator, so b is "Jane" and the result is "Jane Smith".
    for (std::string_view separator : kSeparators) {
        const std::size_t first = text->find(separator);
        if (first == std::string::npos) continue;
        const std::string a = text->substr(0, first);
        const std::size_t bStart = first + separator.size();
        const std::size_t second = text->find(separator, bStart);
        std::string b =
            text->substr(bStart, second == std::string::npos ? std::string::npos : second - bStart);
        // The second part ends before its first '@', so "Smith,Jane@x" gives "Jane Smith".
        if (const std::size_t at = b.find('@'); at != std::string::npos) b.resize(at);
        return b + " " + a;
    }
    return text;
}

bool NameplateFlagReadsAsTrue(const std::optional<std::string>& text) {
    if (!text) return false;
    std::size_t i = 0;
    const std::string& s = *text;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::string> SystemUserFullName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r reports an error by its return value, and "no entry" by leaving result null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result)
        return std::nullopt;
    if (result->pw_gecos) {
        std::string gecos = result->pw_gecos;
        // Only the first comma-separated GECOS field is used; an empty one falls back to the login
        // name.
        if (const std::size_t comma = gecos.find(','); comma != std::string::npos) gecos.resize(comma);
        if (!gecos.empty()) return gecos;
    }
    if (result->pw_name && *result->pw_name) return std::string(result->pw_name);
    return std::nullopt;
}
