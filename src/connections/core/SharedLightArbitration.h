#pragma once
#include <optional>
#include <span>
#include <string_view>

// One connection as the arbitration of a shared light sees it, read at one moment.
struct ArbitrationParty {
    std::string_view code;
    bool enabled = false;
    bool busy = false;
    bool highPriority = false;
    bool offline = true;  // its current status is "Offline"
};

// Whose status a light shows when connection `self` updates it. lightCodes is the light's
// ConnectionCode list; others are the other table connections in self's order. Answers the code of
// the connection to show, or nothing when the light is to be left alone:
//  1. the light carries only self, and self is enabled: self;
//  2. the light carries self, self is enabled and holds the high-priority mark: self when busy,
//     else the first other enabled busy connection on the light, else self;
//  3. as 2 without the mark, and self is not offline: self when busy, else the first other
//     enabled busy one, else the first other enabled one with the mark, else self;
//  4. otherwise nothing.
std::optional<std::string_view> SharedLightArbitration(std::string_view lightCodes,
                                                       const ArbitrationParty& self,
                                                       std::span<const ArbitrationParty> others);
