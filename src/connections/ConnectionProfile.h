#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "connections/ConnectionTable.h"
#include "core/SettingsKey.h"
#include "core/StatusLightBlockDescriptor.h"
#include "devices/StatusFamilies.h"

// A service's presence words and the status each shows; a word not listed leaves the status and
// busy flag as they are.
struct StatusWordTable {
    struct Entry {
        std::string_view word;
        std::string_view status;
    };
    std::span<const Entry> entries;
    // The status of a word (exact, case-sensitive), or nullopt for a word not listed.
    std::optional<std::string_view> statusFor(std::string_view word) const;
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
    // The service's words; null keeps the plain reading (a status word of the family passes,
    // anything else is "Offline").
    const StatusWordTable* statusWords = nullptr;

    std::string_view code() const { return connectionInfo(id).code; }
    bool isBusyStatus(std::string_view status) const;
};

extern const ConnectionProfile kSfbProfile;
extern const ConnectionProfile kTeamsProfile;
extern const ConnectionProfile kCjabProfile;
extern const ConnectionProfile kIVESProfile;
extern const ConnectionProfile kDexaProfile;
extern const ConnectionProfile kZoomProfile;
extern const ConnectionProfile kManualProfile;
