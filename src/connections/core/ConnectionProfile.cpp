/*
 * Defines the fixed description of each connection class, plus two lookups on it: whether a status
 * counts as busy, and which status a service's word becomes. Each profile is built by aggregate
 * initialisation in member order, so each array is followed by the count of its filled entries.
 * The unused slots stay empty views, and isBusyStatus does not scan them. Only the Sfb and Zoom
 * profiles carry a word table, and only Zoom sets offlineSharesInAllLightsUpdate.
 */
#include "connections/core/ConnectionProfile.h"

namespace {
using C = ConnectionId;

// The Zoom client's words as the bridge message handler leaves them.
constexpr UserStatusWord kZoomStatusWords[] = {
    {"IncomingCall", "IncomingCall"}, {"Available", "Online"}, {"Away", "Away"},   {"InMeeting", "InMeeting"},
    {"DoNotDisturb", "DoNotDisturb"}, {"Offline", "Offline"},  {"None", "Offline"}};

// The availability words of the Skype for Business server.
constexpr UserStatusWord kSfbStatusWords[] = {
    {"OnCall", "OnCall"},    {"Online", "Online"}, {"Away", "Away"},     {"IdleOnline", "Away"},
    {"BeRightBack", "Away"}, {"Busy", "Busy"},     {"IdleBusy", "Busy"}, {"DoNotDisturb", "DoNotDisturb"},
    {"Offline", "Offline"},  {"None", "Offline"},
};
}  // namespace

// Exact, case-sensitive comparison over the first busyStatusCount entries only; for Dexa, with a
// count of 2, "IncomingCall" is busy and "HeadsetDetached" is not.
bool ConnectionProfile::isBusyStatus(std::string_view status) const {
    for (std::size_t i = 0; i < busyStatusCount; ++i)
        if (busyStatuses[i] == status) return true;
    return false;
}

std::optional<std::string_view> ConnectionProfile::statusForUserWord(std::string_view word) const {
    // Without a table, a word the family lists is returned as is, so the result views the caller's
    // text and is valid only as long as that text; anything unlisted becomes "Offline".
    if (userStatusWords.empty()) return family->lists(word) ? word : std::string_view("Offline");
    // The first equal word decides: for Sfb, "IdleOnline" gives "Away" and "None" gives "Offline";
    // a word absent from the table gives nothing.
    for (const UserStatusWord& w : userStatusWords)
        if (w.word == word) return w.status;
    return std::nullopt;
}

// Counts 5 and 3 match the filled entries; the word table folds IdleOnline and BeRightBack into
// Away and IdleBusy into Busy, and the others list every table connection but Sfb itself.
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
                                    kSfbStatusWords};

// No word table, so statusForUserWord uses the plain reading of the Teams family.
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

// Cisco Jabber has an InMeeting row where the others have Busy, and InMeeting counts as busy.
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

// Four rows but only two busy statuses; a headset merely attached or detached does not make the
// connection busy.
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

// The trailing true sets offlineSharesInAllLightsUpdate; the word table turns "Available" into
// "Online" and "None" into "Offline".
const ConnectionProfile kZoomProfile{C::Zoom,
                                     "Zoom",
                                     &kZoomStatusFamily,
                                     &kZoomStatusLightBlock,
                                     {"IncomingCall", "Online", "Away", "InMeeting", "DoNotDisturb"},
                                     5,
                                     {"IncomingCall", "InMeeting", "DoNotDisturb"},
                                     3,
                                     {C::Sfb, C::Teams, C::Cjab, C::Dexa, C::IVES},
                                     "Offline",
                                     kZoomStatusWords,
                                     true};

// The manual connection has no light block, no rows, no busy statuses and no others, and is the
// only one that starts "Online".
const ConnectionProfile kManualProfile{C::Manual, "Manual", &kManualStatusFamily, nullptr, {}, 0, {}, 0,
                                       {},        "Online"};
