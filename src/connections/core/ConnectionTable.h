#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/SettingsKey.h"

class Localizer;

// The seven connections, in the order of their default rows in the Connections list.
enum class ConnectionId : std::uint8_t { Teams, Sfb, Cjab, IVES, Dexa, Zoom, Manual };
inline constexpr std::size_t kConnectionCount = 7;

// What the registry and the lights know of one connection.
struct ConnectionInfo {
    ConnectionId id;
    std::string_view code;         // ConnectionCode on a light
    std::string_view displayName;  // row title, or a localisation key when displayNameLocalised
    bool displayNameLocalised;
    int defaultRow;
    PlainKey selectedKey;
    PlainKey enabledKey;
    PlainKey indexKey;
    std::optional<PlainKey> triedLastTimeKey;
    std::optional<PlainKey> credentialsKey;
};

inline constexpr std::array<ConnectionInfo, kConnectionCount> kConnections = {{
    {ConnectionId::Teams, "TEAMS", "Microsoft Teams", false, 0, PlainKey::TeamsSelected,
     PlainKey::TeamsEnabled, PlainKey::TeamsIndex, PlainKey::TeamsConnectionTriedLastTime, std::nullopt},
    {ConnectionId::Sfb, "SFB", "skype-for-business", true, 1, PlainKey::SkypeForBusinessSelected,
     PlainKey::SkypeForBusinessEnabled, PlainKey::SfbIndex, PlainKey::SfbConnectionTriedLastTime,
     PlainKey::SfbCredentials},
    {ConnectionId::Cjab, "CJAB", "Cisco Jabber", false, 2, PlainKey::CiscoJabberSelected,
     PlainKey::CiscoJabberEnabled, PlainKey::CjabIndex, PlainKey::CjabConnectionTriedLastTime,
     PlainKey::CjabCredentials},
    {ConnectionId::IVES, "IVES", "SRV Canada VRS", false, 3, PlainKey::IVESSelected, PlainKey::IVESEnabled,
     PlainKey::IVESIndex, PlainKey::IVESConnectionTriedLastTime, std::nullopt},
    {ConnectionId::Dexa, "DEXA", "Tessaro Hub", false, 4, PlainKey::DEXASelected, PlainKey::DEXAEnabled,
     PlainKey::DEXAIndex, std::nullopt, std::nullopt},
    {ConnectionId::Zoom, "ZOOM", "Zoom", false, 5, PlainKey::ZoomSelected, PlainKey::ZoomEnabled,
     PlainKey::ZoomIndex, std::nullopt, std::nullopt},
    {ConnectionId::Manual, "MANUAL", "manual", true, 6, PlainKey::ManualSelected, PlainKey::ManualEnabled,
     PlainKey::ManualIndex, std::nullopt, std::nullopt},
}};

constexpr const ConnectionInfo& connectionInfo(ConnectionId id) {
    return kConnections[static_cast<std::size_t>(id)];
}
constexpr std::size_t connectionIndex(ConnectionId id) { return static_cast<std::size_t>(id); }

// The connection of a ConnectionCode; nothing for any other text.
constexpr std::optional<ConnectionId> connectionOfCode(std::string_view code) {
    for (const ConnectionInfo& c : kConnections)
        if (c.code == code) return c.id;
    return std::nullopt;
}

// The connection's display name: its fixed title, or the localised text of its key.
std::string ConnectionDisplayName(ConnectionId id, const Localizer& localizer);
