/*
 * Parses and formats stored settings texts; the numeric readings build on leadingInteger, and the
 * two date functions share one fixed yyyy-MM-dd pattern.
 */
#include "core/SettingsReaders.h"

#include <climits>
#include <cstdio>

namespace SettingsReaders {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool isYes(const std::optional<std::string>& value) { return value && *value == "Yes"; }

int leadingInteger(const std::optional<std::string>& value) {
    if (!value) return 0;
    std::string_view s = *value;
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        n = n * 10 + (s[i] - '0');
        // The count stops at INT_MAX + 1, so it cannot overflow and "-2147483648" still reads as
        // INT_MIN; a longer run such as "99999999999" clamps to INT_MAX.
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-n < INT_MIN ? INT_MIN : -n);
    return static_cast<int>(n > INT_MAX ? INT_MAX : n);
}

int listPosition(const std::optional<std::string>& value) { return leadingInteger(value); }

std::optional<int> nameplateMode(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const int mode = leadingInteger(value);
    // The empty text reads as 0 here, while "3" or "-1" gives no choice.
    if (mode < 0 || mode > 2) return std::nullopt;
    return mode;
}

std::optional<bool> nameplateFlip(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return leadingInteger(value) != 0;
}

bool isValidUpdateFrequency(std::string_view typed) {
    if (typed.empty()) return false;
    int value = 0;
    for (char c : typed) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
        // Stopping once the value passes 10 keeps a long digit run from overflowing; "0" and "00"
        // fail the final test.
        if (value > 10) return false;
    }
    return value >= 1;
}

bool isAutoUpdateBoxTicked(const std::optional<std::string>& value) { return value && *value == "1"; }

// No stored value leaves automatic checks on.
bool areAutoUpdatesOn(const std::optional<std::string>& value) { return !(value && *value == "0"); }

std::string formatUpdateCheckDate(std::chrono::system_clock::time_point when) {
    // Calendar arithmetic on the system clock, which counts UTC; no local time zone is involved.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(when)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<std::chrono::sys_days> parseUpdateCheckDate(const std::optional<std::string>& value) {
    // Exactly ten characters, with dashes at 4 and 7 and digits elsewhere; anything else is
    // rejected before a number is read.
    if (!value || value->size() != 10) return std::nullopt;
    const std::string& s = *value;
    for (std::size_t i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            if (s[i] != '-') return std::nullopt;
        } else if (!isDigit(s[i])) {
            return std::nullopt;
        }
    }
    const auto num = [&](std::size_t from, std::size_t len) {
        int n = 0;
        for (std::size_t i = from; i < from + len; ++i) n = n * 10 + (s[i] - '0');
        return n;
    };
    const std::chrono::year_month_day ymd{std::chrono::year(num(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(num(5, 2))),
                                          std::chrono::day(static_cast<unsigned>(num(8, 2)))};
    // ok() rejects well-formed texts that name no real day, such as month 13 or day 00.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days(ymd);
}

}  // namespace SettingsReaders
