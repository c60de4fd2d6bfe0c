#pragma once
#include <cstdint>
#include <string_view>

#include "lightcontrol/DeviceTypeCode.h"

// Tune and volume lookups shared by every connection: the answers do not depend on which
// connection is asked.

// The tune number (1-14) a light plays for a ringtone name. Wireless lights (6, 14) know "Tone 1"
// to "Tone 14", every other type the named tunes; any other name gives 1. Names match exactly.
std::uint8_t GetMusicIndexToPlay(DeviceTypeCode type, std::string_view tune);
// The light's volume level for a volume text: "0 %" 1, "25 %" 2, "50 %" 5, "75 %" 7, "100 %" 10,
// any other text 2. Silence is made by muting, never by the level.
std::uint8_t GetVolumeLevel(std::string_view volume);
