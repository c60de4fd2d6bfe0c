/*
 * Version logic rests on two helpers: components splits at every dot, and componentValue reads a
 * part's leading signed decimal with saturation. compareToVersion walks both component lists in
 * pairs, padding with zeros, and each predicate follows from its sign. needsToUpdateToVersion
 * combines prefix extraction with the comparison. generateRandomString stands apart and draws from
 * OpenSSL's generator.
 */
#include "core/CompareToVersion.h"

#include <openssl/rand.h>

#include <array>
#include <limits>
#include <vector>

namespace {

constexpr char kVersionSeparator = '.';
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Empty parts are kept: "1..2" gives "1", "", "2", and the empty text gives one empty part, which
// reads as 0.
std::vector<std::string_view> components(std::string_view version) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = version.find(kVersionSeparator, start);
        if (dot == std::string_view::npos) {
            parts.push_back(version.substr(start));
            return parts;
        }
        parts.push_back(version.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a component as a decimal number from its start; values past the 64-bit range saturate.
std::int64_t componentValue(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size() && isLeadingSpace(part[i])) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t kMaxMagnitude = kMaxPositive + 1;
    std::uint64_t magnitude = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(part[i] - '0');
        // Checked before multiplying: once the next digit would pass 2^63, the magnitude is pinned
        // at 2^63. That value maps to the 64-bit minimum when negative and is clamped to the
        // maximum when positive.
        if (magnitude > (kMaxMagnitude - digit) / 10) {
            magnitude = kMaxMagnitude;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        return magnitude >= kMaxMagnitude ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude > kMaxPositive ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(magnitude);
}

}  // namespace

int CompareToVersion::compareToVersion(Version receiver, Version argument) {
    if (!receiver) return 0;
    // Identical texts answer 0 without being split.
    if (argument && *receiver == *argument) return 0;
    const auto mine = components(*receiver);
    // An absent argument contributes no components, so each receiver component is compared with 0:
    // "0.0" equals it and "1" is newer.
    const auto theirs = argument ? components(*argument) : std::vector<std::string_view>{};
    const std::size_t n = std::max(mine.size(), theirs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t r = i < mine.size() ? componentValue(mine[i]) : 0;
        const std::int64_t a = i < theirs.size() ? componentValue(theirs[i]) : 0;
        if (r < a) return -1;
        if (r > a) return 1;
    }
    return 0;
}

bool CompareToVersion::isOlderThanVersion(Version receiver, Version argument) {
    // The receiver is checked here because compareToVersion answers 0 for an absent receiver,
    // which would otherwise make the equal predicates true.
    return receiver && compareToVersion(receiver, argument) == -1;
}

bool CompareToVersion::isNewerThanVersion(Version receiver, Version argument) {
    return receiver && compareToVersion(receiver, argument) == 1;
}

bool CompareToVersion::isEqualToVersion(Version receiver, Version argument) {
    return receiver && compareToVersion(receiver, argument) == 0;
}

bool CompareToVersion::isEqualOrOlderThanVersion(Version receiver, Version argument) {
    return receiver && compareToVersion(receiver, argument) != 1;
}

bool CompareToVersion::isEqualOrNewerThanVersion(Version receiver, Version argument) {
    return receiver && compareToVersion(receiver, argument) != -1;
}

std::optional<std::string> CompareToVersion::getMainVersionWithIntegerCount(Version receiver,
                                                                            std::int64_t count) {
    if (!receiver || count < 1) return std::nullopt;
    const auto parts = components(*receiver);
    // "2.1.0" with count 2 gives "2.1", and with count 4 gives none; parts stay as text, so "02.1"
    // stays "02.1".
    if (static_cast<std::uint64_t>(count) > parts.size()) return std::nullopt;
    std::string main;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (i > 0) main += kVersionSeparator;
        main += parts[i];
    }
    return main;
}

bool CompareToVersion::needsToUpdateToVersion(Version receiver, Version other, std::int64_t count) {
    const auto mine = getMainVersionWithIntegerCount(receiver, count);
    if (!mine) return false;
    const auto theirs = getMainVersionWithIntegerCount(other, count);
    const Version theirsView = theirs ? Version(*theirs) : std::nullopt;
    // The main versions compare numerically, so "1.02" and "1.2" count as the same; the full
    // versions are compared next. With count 2, receiver "2.1.0" and other "2.1.3" give true, and
    // other "2.2.0" gives false.
    if (compareToVersion(*mine, theirsView) != 0) return false;
    return isNewerThanVersion(other, receiver);
}

std::string CompareToVersion::generateRandomString(std::int32_t length) {
    std::string out;
    if (length <= 0) return out;
    out.reserve(static_cast<std::size_t>(length));
    // Bytes at or above the largest multiple of 62 are dropped so every character is equally likely.
    constexpr unsigned kBound = 256 - 256 % kRandomAlphabet.size();
    std::array<unsigned char, 64> pool{};
    while (out.size() < static_cast<std::size_t>(length)) {
        // The pool is refilled until enough characters are gathered; each pass keeps about 97
        // percent of its bytes.
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
            // Without a working generator there is no random text to give.
            return {};
        }
        for (unsigned char b : pool) {
            if (b >= kBound) continue;
            out += kRandomAlphabet[b % kRandomAlphabet.size()];
            // Stops partway through the pool once the length is reached; the remaining bytes are
            // not used.
            if (out.size() == static_cast<std::size_t>(length)) break;
        }
    }
    return out;
}
