/*
 * Holds the fixed profiles of the seven connection pages in one constant table and looks them up
 * by connection id. Each table page lists its status rows, a Disconnect order that starts with its
 * own connection, an Active-off order of the five other table connections, its look and its
 * rowless editor steps. The manual page has no rows and empty Disconnect and Active-off orders,
 * but still has a full Identify order. rowWord and rowLabelKey read a row only below rowCount, so
 * the unused tail of the five-entry row array gives them nothing.
 */
#include "connections/page/PageProfile.h"

namespace {

using C = ConnectionId;

// Rows shared by several pages. Their help fields stay empty, so the editors use the keys built
// from the page prefix and the row word.
constexpr PageProfile::Row kOnCall{"onCall", "Activity_OnCall", {}};
constexpr PageProfile::Row kAvailable{"available", "Activity_Available", {}};
constexpr PageProfile::Row kAway{"away", "Activity_Away", {}};
constexpr PageProfile::Row kBusy{"busy", "Activity_Busy", {}};
// The three extra empty braces equal the defaults; this row behaves like the others.
constexpr PageProfile::Row kDoNotDisturb{"do-not-disturb", "Activity_DoNoDisturb", {}, {}, {}};
constexpr PageProfile::Row kIncomingCall{"incoming-call", "Activity_IncomingCall", {}};

// rowCount must match the rows actually written: 3 for IVES and 4 for Dexa, whose other entries
// are value-initialised with empty words. Trailing fields left out take the PageProfile defaults.
// Dexa thus gets RowlessSteps::None. The manual page gets mainBoxColors true,
// switchesLightListOnly false, rowlessSteps None and no volume title. Entry order matters only for
// the fallback in pageProfile, which returns the first entry, Teams.
constexpr PageProfile kProfiles[] = {
    {C::Teams,
     "teams-",
     {kOnCall, kAvailable, kAway, kBusy, kDoNotDisturb},
     5,
     {C::Teams, C::Sfb, C::Cjab, C::Dexa, C::Zoom, C::IVES},
     6,
     {C::Teams, C::Sfb, C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual},
     {C::Sfb, C::Cjab, C::IVES, C::Zoom, C::Dexa},
     5,
     true,   // mainBoxColors
     false,  // switchesLightListOnly
     RowlessSteps::Sound},
    {C::Sfb,
     "sfb-",
     {kOnCall, kAvailable, kAway, kBusy, kDoNotDisturb},
     5,
     {C::Sfb, C::Cjab, C::Teams, C::Zoom, C::IVES, C::Dexa},
     6,
     {C::Sfb, C::Cjab, C::Manual, C::IVES, C::Teams, C::Dexa, C::Zoom},
     {C::Teams, C::Cjab, C::IVES, C::Dexa, C::Zoom},
     5,
     true,   // mainBoxColors
     false,  // switchesLightListOnly
     RowlessSteps::SoundEnabledFlashNoColour},
    {C::Cjab,
     "cjab-",
     {kOnCall, kAvailable, kAway, {"in-meeting", "Activity_Meeting", {}}, kDoNotDisturb},
     5,
     {C::Cjab, C::Sfb, C::Teams, C::Dexa, C::Zoom, C::IVES},
     6,
     {C::Cjab, C::Sfb, C::IVES, C::Manual, C::Teams, C::Dexa, C::Zoom},
     {C::Sfb, C::Teams, C::IVES, C::Dexa, C::Zoom},
     5,
     true,   // mainBoxColors
     false,  // switchesLightListOnly
     RowlessSteps::SoundEnabledFlash},
    {C::IVES,
     "ivesApp-",
     {PageProfile::Row{"incoming-call",
                       "Activity_IncomingCall",
                       {},
                       {},
                       {},
                       "Select light brightness for SRV Canada VRS - Incoming Call activity."},
      PageProfile::Row{"onCall",
                       "Activity_OnCall",
                       {},
                       {},
                       {},
                       "Select light brightness for SRV Canada VRS - On Call activity."},
      PageProfile::Row{"available",
                       "Activity_Available",
                       {},
                       {},
                       {},
                       "Select light brightness for SRV Canada VRS - Available activity."}},
     3,
     {C::IVES, C::Sfb, C::Teams, C::Zoom, C::Cjab, C::Dexa},
     6,
     {C::IVES, C::Sfb, C::Cjab, C::Manual, C::Teams, C::Dexa, C::Zoom},
     {C::Sfb, C::Teams, C::Cjab, C::Dexa, C::Zoom},
     5,
     true,   // mainBoxColors
     false,  // switchesLightListOnly
     RowlessSteps::None,
     "Volume"},  // volumeHelpTitle
    {C::Dexa,
     "dexaApp-",
     {PageProfile::Row{"headset-attached",
                       "Activity_Available",
                       "dexaApp-set-ringtone-headset-attached",
                       "dexaApp-set-headset-attached",
                       {}},
      kIncomingCall, kOnCall,
      PageProfile::Row{"headset-detached",
                       "Activity_Offline",
                       "dexaApp-set-ringtone-headset-detached",
                       "dexaApp-set-headset-detached",
                       {}}},
     4,
     {C::Dexa, C::Sfb, C::Teams, C::Zoom, C::IVES, C::Cjab},
     6,
     {C::Dexa, C::Sfb, C::Cjab, C::Manual, C::IVES, C::Teams, C::Zoom},
     {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Zoom},
     5,
     true,   // mainBoxColors
     true},  // switchesLightListOnly
    {C::Zoom,
     "zoomApp-",
     {kIncomingCall,
      kAvailable,
      kAway,
      {"in-meeting", "Activity_Busy", {}, {}, {}},
      PageProfile::Row{"do-not-disturb", "Activity_DoNoDisturb", {}, {}, "zoomApp-set-do-not-disturb"}},
     5,
     {C::Zoom, C::Sfb, C::Teams, C::IVES, C::Cjab, C::Dexa},
     6,
     {C::Zoom, C::Sfb, C::Cjab, C::Manual, C::IVES, C::Teams, C::Dexa},
     {C::Sfb, C::Teams, C::Cjab, C::IVES, C::Dexa},
     5,
     false,  // mainBoxColors
     true,   // switchesLightListOnly
     RowlessSteps::Sound},
    {C::Manual,
     "manualApp-",
     {},
     0,
     {},
     0,
     {C::Manual, C::Cjab, C::IVES, C::Dexa, C::Sfb, C::Zoom, C::Teams},
     {},
     0},
};

}  // namespace

// A linear scan of the seven entries; each id appears once, so the first match is the only one.
const PageProfile& pageProfile(ConnectionId id) {
    for (const PageProfile& p : kProfiles)
        if (p.id == id) return p;
    // An id missing from the table silently gets the Teams profile rather than failing.
    return kProfiles[0];
}

std::string_view PageProfile::rowWord(int row) const {
    // Negative rows and rows at or past rowCount give an empty view. On the manual page, where
    // rowCount is 0, this covers every row.
    if (row < 0 || static_cast<std::size_t>(row) >= rowCount) return {};
    return rows[static_cast<std::size_t>(row)].word;
}

std::string PageProfile::rowLabelKey(int row) const {
    const std::string_view word = rowWord(row);
    // For example, Dexa row 0 gives "dexaApp-" plus "headset-attached", so
    // "dexaApp-headset-attached". Row 7 gives an empty word and so an empty key, not a bare
    // prefix.
    return word.empty() ? std::string() : std::string(prefix) + std::string(word);
}
