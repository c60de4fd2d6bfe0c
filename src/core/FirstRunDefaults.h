#pragma once
#include <string_view>
#include <vector>

#include "core/SettingsKey.h"

// One first-run value: the text as written, or a vocabulary word whose localised text is stored.
struct FirstRunDefault {
    Key key;
    std::string_view text;
    bool localised;
};

// The 1092 first-run values in their write order: the first-run flag and the connection keys, the
// Skype for Business grid, the Teams refresh token, the grids of Teams, Cisco Jabber, the video
// relay, the headset hub and Zoom, the manual connection's keys, then the light assignments, the
// mute flag, the nameplate and the update options. Six keys have no first-run value.
const std::vector<FirstRunDefault>& firstRunDefaults();
