/*
 * Checks the readers that turn stored setting text into flags, numbers and dates, including what
 * each gives for absent, empty or malformed text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/SettingsReaders.h"

using namespace SettingsReaders;
using Opt = std::optional<std::string>;

TEST(SettingsReaders, FlagIsSetOnlyForExactlyYes) {
    EXPECT_TRUE(isYes(Opt("Yes")));
    for (const Opt& v : {Opt("yes"), Opt("YES"), Opt("Yes "), Opt(""), Opt("1"), Opt()})
        EXPECT_FALSE(isYes(v));
}

// The reader skips leading spaces, stops at the first non-digit, gives 0 when there are no digits,
// and clamps overflow to the largest int.
TEST(SettingsReaders, ListPositionIsTheLeadingInteger) {
    const std::pair<Opt, int> cases[] = {
        {Opt("3"), 3},    {Opt("06"), 6},  {Opt(" 4"), 4},
        {Opt("5abc"), 5}, {Opt("abc"), 0}, {Opt(""), 0},
        {Opt(), 0},       {Opt("-2"), -2}, {Opt("99999999999999"), 2147483647}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(listPosition(text), expected) << text.value_or("<none>");
}

TEST(SettingsReaders, NameplateModeAndFlip) {
    EXPECT_EQ(nameplateMode(Opt("")), 0);
    EXPECT_EQ(nameplateMode(Opt("1")), 1);
    EXPECT_EQ(nameplateMode(Opt("2")), 2);
    EXPECT_EQ(nameplateMode(Opt("3")), std::nullopt);
    EXPECT_EQ(nameplateMode(Opt("-1")), std::nullopt);
    EXPECT_EQ(nameplateMode(Opt()), std::nullopt);
    EXPECT_EQ(nameplateFlip(Opt("1")), true);
    EXPECT_EQ(nameplateFlip(Opt("0")), false);
    EXPECT_EQ(nameplateFlip(Opt()), std::nullopt);
}

TEST(SettingsReaders, UpdateFrequencyAndFlag) {
    // A frequency must be decimal digits only, with a value from 1 to 10; leading zeros are
    // allowed, so "010" is 10, while "00" is 0 and is refused.
    for (const char* ok : {"1", "10", "010", "07", "0000000001"})
        EXPECT_TRUE(isValidUpdateFrequency(ok)) << ok;
    for (const char* bad : {"", "0", "11", "00", "1.5", "+3", "-1", " 3", "3 ", "a", "99999999999999999999"})
        EXPECT_FALSE(isValidUpdateFrequency(bad)) << bad;
    // The box counts as ticked only for the exact text "1".
    EXPECT_TRUE(isAutoUpdateBoxTicked(Opt("1")));
    EXPECT_FALSE(isAutoUpdateBoxTicked(Opt("true")));
    EXPECT_FALSE(areAutoUpdatesOn(Opt("0")));
    // Updates are off only for the exact text "0"; anything else, absent included, leaves them on.
    for (const Opt& v : {Opt("1"), Opt("00"), Opt("no"), Opt(""), Opt()}) EXPECT_TRUE(areAutoUpdatesOn(v));
}

TEST(SettingsReaders, CheckDateIsUtcWhateverTheTimeZone) {
    using namespace std::chrono;
    // 2024-02-29 23:30 UTC is already 1 March in Tokyo and still 29 February in Honolulu.
    const sys_seconds when = sys_days(year(2024) / February / 29) + hours(23) + minutes(30);
    // The caller's TZ is saved and restored afterwards, and tzset re-reads it, so later tests see
    // the original zone.
    const char* saved = std::getenv("TZ");
    for (const char* tz : {"Asia/Tokyo", "Pacific/Honolulu", "UTC"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        EXPECT_EQ(formatUpdateCheckDate(system_clock::time_point(when)), "2024-02-29") << tz;
    }
    if (saved)
        ::setenv("TZ", saved, 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    EXPECT_EQ(parseUpdateCheckDate(Opt("2024-02-29")), sys_days(year(2024) / February / 29));
    // Parsing is strict: zero-padded year-month-day with dashes, no extra text, and a real
    // calendar day, so a February 29 in a non-leap year is refused.
    for (const Opt& bad : {Opt("2023-02-29"), Opt("2024-2-29"), Opt("2024/02/29"), Opt("2024-02-29 "),
                           Opt("2024-13-01"), Opt(""), Opt()})
        EXPECT_EQ(parseUpdateCheckDate(bad), std::nullopt) << bad.value_or("<none>");
}
