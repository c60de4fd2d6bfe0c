#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How stored settings texts are read. Every stored value is a text; these give the readings that
// several owners share, so each owner reads a key the same way.
namespace SettingsReaders {

// A flag is set only for exactly "Yes" (case-sensitive); any other text, and no value, is not set.
bool isYes(const std::optional<std::string>& value);

// The text's leading decimal integer (blanks and one sign allowed before the digits, clamped to the
// int range); 0 for no value or a text without leading digits.
int leadingInteger(const std::optional<std::string>& value);

// A connection's list position: the leading integer, else 0.
int listPosition(const std::optional<std::string>& value);

// The nameplate text source: 0 Skype for Business name, 1 account name, 2 typed text. The empty text
// reads as 0; no value, or a value outside 0 to 2, is no choice.
std::optional<int> nameplateMode(const std::optional<std::string>& value);

// Whether the nameplate name is flipped: any non-zero integer; no value leaves it undecided.
std::optional<bool> nameplateFlip(const std::optional<std::string>& value);

// A typed update frequency may be stored only when it is decimal digits alone with a value from 1
// to 10; it is then stored as typed ("010" stays "010").
bool isValidUpdateFrequency(std::string_view typed);

// The update options box is ticked only for exactly "1"; automatic checks are off only for exactly "0".
bool isAutoUpdateBoxTicked(const std::optional<std::string>& value);
bool areAutoUpdatesOn(const std::optional<std::string>& value);

// The day of an update check as stored: "yyyy-MM-dd" in UTC, whatever the local time zone.
std::string formatUpdateCheckDate(std::chrono::system_clock::time_point when);
// 00:00 UTC of a stored day; nothing for a text not in the pattern or not a real date.
std::optional<std::chrono::sys_days> parseUpdateCheckDate(const std::optional<std::string>& value);

}  // namespace SettingsReaders
