#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "connections/core/ConnectionTable.h"
#include "core/SettingsKey.h"
#include "core/StatusLightBlockDescriptor.h"
#include "devices/StatusFamilies.h"

// One word a service reports and the status it becomes.
struct UserStatusWord {
    std::string_view word;
    std::string_view status;
};

// What makes one connection class differ from another: everything the shared behaviour needs to
// know about it.
struct ConnectionProfile {
    ConnectionId id;
    std::string_view classWord;  // Sfb, Teams, ... as in Get<X>ConfigurationSettings
    const StatusFamily* family;  // the status words the connection reports
    // The status-light block (table connections), or null (the manual connection).
    const StatusLightBlockDescriptor* block;
    // The status each page row sets the look of, in row order.
    std::array<std::string_view, 5> statusValues;
    std::size_t statusValueCount;
    // The statuses in which the connection counts as busy.
    std::array<std::string_view, 3> busyStatuses;
    std::size_t busyStatusCount;
    // The other table connections, in the order a shared light consults them.
    std::array<ConnectionId, 5> others;
    std::string_view startStatus;  // "Offline"; the manual connection "Online"
    // The service's words and the statuses they become, first equal word deciding; a word not in
    // the table changes nothing. Empty: a status word of the connection's own passes, anything
    // else is "Offline".
    std::span<const UserStatusWord> userStatusWords{};
    // In the update of all its lights, an "Offline" connection without the high-priority mark
    // still lets a busy or marked connection show on a shared light, and else shows its
    // "Offline" there; the one-light updates keep the general rule.
    bool offlineSharesInAllLightsUpdate = false;

    std::string_view code() const { return connectionInfo(id).code; }
    bool isBusyStatus(std::string_view status) const;
    // The status a user status word becomes: by the table, or by the plain reading without one;
    // nothing when the table does not list the word.
    std::optional<std::string_view> statusForUserWord(std::string_view word) const;
};

extern const ConnectionProfile kSfbProfile;
extern const ConnectionProfile kTeamsProfile;
extern const ConnectionProfile kCjabProfile;
extern const ConnectionProfile kIVESProfile;
extern const ConnectionProfile kDexaProfile;
extern const ConnectionProfile kZoomProfile;
extern const ConnectionProfile kManualProfile;
