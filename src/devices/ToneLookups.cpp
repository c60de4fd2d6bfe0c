/*
 * Turns a ringtone name or volume text into the number a light is sent, by a linear search of
 * fixed tables, with a default when nothing matches.
 */
#include "devices/ToneLookups.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 14> kWirelessTunes = {
    "Tone 1", "Tone 2", "Tone 3",  "Tone 4",  "Tone 5",  "Tone 6",  "Tone 7",
    "Tone 8", "Tone 9", "Tone 10", "Tone 11", "Tone 12", "Tone 13", "Tone 14"};
constexpr std::array<std::string_view, 14> kNamedTunes = {
    "Standard", "Ringading", "Invader", "Crystal", "Millepede", "Azure",      "Cogi",
    "Techzor",  "Freedom",   "Circuit", "Neptune", "Twinkle",   "Angel Feet", "Ding"};

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> kVolumeLevels = {
    {{"0 %", 1}, {"25 %", 2}, {"50 %", 5}, {"75 %", 7}, {"100 %", 10}}};

constexpr std::uint8_t kDefaultTune = 1;
constexpr std::uint8_t kDefaultVolumeLevel = 2;

}  // namespace

std::uint8_t GetMusicIndexToPlay(DeviceTypeCode type, std::string_view tune) {
    // Types 6 and 14 search the "Tone n" names, all other types the named tunes.
    const auto& names = (type == 6 || type == 14) ? kWirelessTunes : kNamedTunes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The result is the position plus one: "Standard" gives 1, and "Angel Feet" at index 12
        // gives 13.
        if (names[i] == tune) return static_cast<std::uint8_t>(i + 1);
    }
    // A name not found, the empty text included, falls back to tune 1.
    return kDefaultTune;
}

std::uint8_t GetVolumeLevel(std::string_view volume) {
    for (const auto& [text, level] : kVolumeLevels) {
        if (text == volume) return level;
    }
    return kDefaultVolumeLevel;
}
