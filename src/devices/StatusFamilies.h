#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The status words each connection's light update acts on, in the order they are tested.
struct StatusFamily {
    std::string_view code;  // the connection's ConnectionCode
    std::array<std::string_view, 5> words;
    std::size_t wordCount;

    bool lists(std::string_view status) const;
};

inline constexpr StatusFamily kSfbStatusFamily{
    "SFB", {"OnCall", "Online", "Away", "Busy", "DoNotDisturb"}, 5};
inline constexpr StatusFamily kTeamsStatusFamily{
    "TEAMS", {"OnCall", "Online", "Away", "Busy", "DoNotDisturb"}, 5};
inline constexpr StatusFamily kCjabStatusFamily{
    "CJAB", {"OnCall", "Online", "Away", "InMeeting", "DoNotDisturb"}, 5};
inline constexpr StatusFamily kIVESStatusFamily{
    "IVES", {"IncomingCall", "OnCall", "Online", "Away", "Busy"}, 5};
inline constexpr StatusFamily kDexaStatusFamily{
    "DEXA", {"IncomingCall", "OnCall", "HeadsetAttached", "HeadsetDetached", {}}, 4};
inline constexpr StatusFamily kZoomStatusFamily{
    "ZOOM", {"IncomingCall", "Online", "Away", "InMeeting", "DoNotDisturb"}, 5};
// The manual connection reports only "Online" (and "Offline").
inline constexpr StatusFamily kManualStatusFamily{"MANUAL", {"Online", {}, {}, {}, {}}, 1};

// The codes in the order a light looks for the connection that answers its tune and volume.
inline constexpr std::array<std::string_view, 7> kConnectionCodeOrder = {"SFB",  "TEAMS", "CJAB",  "IVES",
                                                                         "DEXA", "ZOOM",  "MANUAL"};
