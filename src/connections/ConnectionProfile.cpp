/*
 * Defines the fixed profile of each connection class and two lookups over them. Each profile pairs
 * a connection id with its class word, status family, light block, the statuses its page rows
 * style, the statuses counted as busy, the order of the other table connections and its starting
 * status. The two counts say how many array slots are in use; the rest stay empty views. Only the
 * Skype for Business profile carries a word table, so every other profile keeps the plain reading
 * of its family's words.
 */
#include "connections/ConnectionProfile.h"

namespace {
using C = ConnectionId;
}  // namespace

// Scans only the first busyStatusCount entries, so unused slots never match; for Sfb, "Busy" is
// busy and "Away" is not.
bool ConnectionProfile::isBusyStatus(std::string_view status) const {
    for (std::size_t i = 0; i < busyStatusCount; ++i)
        if (busyStatuses[i] == status) return true;
    return false;
}

// The first matching entry wins; for Sfb, "IdleBusy" gives "Busy", "BeRightBack" gives "Away", and
// "busy" in lower case gives nullopt.
std::optional<std::string_view> StatusWordTable::statusFor(std::string_view word) const {
    for (const auto& entry : entries)
        if (entry.word == word) return entry.status;
    return std::nullopt;
}

namespace {
// The availability words of the Skype for Business server.
constexpr StatusWordTable::Entry kSfbWords[] = {
    {"OnCall", "OnCall"},    {"Online", "Online"}, {"Away", "Away"},     {"IdleOnline", "Away"},
    {"BeRightBack", "Away"}, {"Busy", "Busy"},     {"IdleBusy", "Busy"}, {"DoNotDisturb", "DoNotDisturb"},
    {"Offline", "Offline"},  {"None", "Offline"},
};
// The span covers the whole kSfbWords array, all ten entries.
constexpr StatusWordTable kSfbStatusWords{kSfbWords};
}  // namespace

// Here both counts fill their arrays (5 rows, 3 busy statuses), and the others list holds the five
// table connections other than Sfb.
const ConnectionProfile kSfbProfile{C::Sfb,
                                    "Sfb",
                                    &kSfbStatusFamily,
                                    &kSfbStatusLightBlock,
                                    {"OnCall", "Online", "Away", "Busy", "DoNotDisturb"},
                                    5,
                                    {"OnCall", "Busy", "DoNotDisturb"},
                                    3,
                                    {C::Teams, C::Cjab, C::Dexa, C::IVES, C::Zoom},
                                    "Offline",
                                    &kSfbStatusWords};

const ConnectionProfile kTeamsProfile{C::Teams,
                                      "Teams",
                                      &kTeamsStatusFamily,
                                      &kTeamsStatusLightBlock,
                                      {"OnCall", "Online", "Away", "Busy", "DoNotDisturb"},
                                      5,
                                      {"OnCall", "Busy", "DoNotDisturb"},
                                      3,
                                      {C::Sfb, C::Cjab, C::Dexa, C::IVES, C::Zoom},
                                      "Offline"};

const ConnectionProfile kCjabProfile{C::Cjab,
                                     "Cjab",
                                     &kCjabStatusFamily,
                                     &kCjabStatusLightBlock,
                                     {"OnCall", "Online", "Away", "InMeeting", "DoNotDisturb"},
                                     5,
                                     {"OnCall", "InMeeting", "DoNotDisturb"},
                                     3,
                                     {C::Sfb, C::Teams, C::Dexa, C::IVES, C::Zoom},
                                     "Offline"};

// The away and busy tables have no page row but are read, saved and shown.
const ConnectionProfile kIVESProfile{C::IVES,
                                     "IVES",
                                     &kIVESStatusFamily,
                                     &kIvesStatusLightBlock,
                                     {"IncomingCall", "OnCall", "Online"},
                                     3,
                                     {"IncomingCall", "OnCall", "Busy"},
                                     3,
                                     {C::Sfb, C::Cjab, C::Dexa, C::Teams, C::Zoom},
                                     "Offline"};

// Dexa uses four of the five row slots and two of the three busy slots; the counts keep the empty
// slots out of every scan.
const ConnectionProfile kDexaProfile{C::Dexa,
                                     "Dexa",
                                     &kDexaStatusFamily,
                                     &kDexaStatusLightBlock,
                                     {"HeadsetAttached", "IncomingCall", "OnCall", "HeadsetDetached"},
                                     4,
                                     {"IncomingCall", "OnCall"},
                                     2,
                                     {C::Sfb, C::Cjab, C::Teams, C::IVES, C::Zoom},
                                     "Offline"};

// Zoom counts IncomingCall and InMeeting as busy rather than OnCall, and its others list puts IVES
// last.
const ConnectionProfile kZoomProfile{C::Zoom,
                                     "Zoom",
                                     &kZoomStatusFamily,
                                     &kZoomStatusLightBlock,
                                     {"IncomingCall", "Online", "Away", "InMeeting", "DoNotDisturb"},
                                     5,
                                     {"IncomingCall", "InMeeting", "DoNotDisturb"},
                                     3,
                                     {C::Sfb, C::Teams, C::Cjab, C::Dexa, C::IVES},
                                     "Offline"};

// No light block, rows, busy statuses or others; with a busy count of 0, isBusyStatus is false for
// every status, and it starts Online.
const ConnectionProfile kManualProfile{C::Manual, "Manual", &kManualStatusFamily, nullptr, {}, 0, {}, 0,
                                       {},        "Online"};
