#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The catalogue of settings keys. Every key the application stores is one of these 1109: the 59
// keys listed below by name, the status-light grid of six connections built from its grammar
// (status word, attribute word, "_", connection word, "_Device", slot digit) and the manual
// connection's per-light keys (attribute word, "_Manual_Device", slot digit). A Key can only be
// made from the catalogue, so a misspelt key does not compile.

// The keys outside the grids, by family.
#define SIGNALCAST_PLAIN_SETTINGS_KEYS(X)   \
    X(ApplicationRunningFirstTime)          \
    X(SkypeForBusinessSelected)             \
    X(TeamsSelected)                        \
    X(CiscoJabberSelected)                  \
    X(IVESSelected)                         \
    X(DEXASelected)                         \
    X(ZoomSelected)                         \
    X(ManualSelected)                       \
    X(SfbCredentials)                       \
    X(CjabCredentials)                      \
    X(SkypeForBusinessEnabled)              \
    X(TeamsEnabled)                         \
    X(CiscoJabberEnabled)                   \
    X(IVESEnabled)                          \
    X(DEXAEnabled)                          \
    X(ZoomEnabled)                          \
    X(ManualEnabled)                        \
    X(TeamsIndex)                           \
    X(SfbIndex)                             \
    X(CjabIndex)                            \
    X(IVESIndex)                            \
    X(DEXAIndex)                            \
    X(ZoomIndex)                            \
    X(ManualIndex)                          \
    X(ConnectionSettingsAppliedAtleastOnce) \
    X(NumberOfConnections)                  \
    X(SfbConnectionTriedLastTime)           \
    X(TeamsConnectionTriedLastTime)         \
    X(CjabConnectionTriedLastTime)          \
    X(IVESConnectionTriedLastTime)          \
    X(SfbOnline)                            \
    X(SfbOnlineClientId)                    \
    X(ApplicationDevice0)                   \
    X(ApplicationDevice1)                   \
    X(ApplicationDevice2)                   \
    X(ApplicationDevice3)                   \
    X(ApplicationDevice4)                   \
    X(DevicesMuted)                         \
    X(NameplateDisplayTextEnabled)          \
    X(NameplateText)                        \
    X(NameplateMode)                        \
    X(NameplateFlipMode)                    \
    X(NameplateTextFontType)                \
    X(NameplateTextFontSize)                \
    X(ConfigureOptionsEnableAutoUpdates)    \
    X(ConfigureOptionsFrequency)            \
    X(ConfigureOptionsLastUpdateCheckDate)  \
    X(RefreshToken_Teams)                   \
    X(TeamsClientId)                        \
    X(TeamsClientSecret)                    \
    X(TeamsRedirectUri)                     \
    X(TeamsTenant)                          \
    X(TeamsIdentityBaseUrl)                 \
    X(TeamsGraphBaseUrl)                    \
    X(CredentialKey)                        \
    X(IVESPreferenceFile)                   \
    X(DEXASdkLibrary)                       \
    X(SfbConfirmedSecretHosts)              \
    X(RefusedUpdate)

enum class PlainKey : std::uint16_t {
#define SIGNALCAST_ENUMERATOR(name) name,
    SIGNALCAST_PLAIN_SETTINGS_KEYS(SIGNALCAST_ENUMERATOR)
#undef SIGNALCAST_ENUMERATOR
};

// Connections that have a status-light grid, in catalogue order. The word in the key is not the
// light's connection code ("Sfb" in a key, "SFB" on a light).
enum class GridConnection : std::uint8_t { Sfb, Teams, Cjab, IVES, DEXA, Zoom };
inline constexpr std::size_t kGridConnectionCount = 6;

enum class GridStatus : std::uint8_t {
    OnCall,
    Available,
    Away,
    Busy,
    InMeeting,
    DND,
    IncomingCall,
    HeadsetAttached,
    HeadsetDetached
};

// Attributes of a grid key, in key order (Brightness before FlashSpeed).
enum class GridAttribute : std::uint8_t { Enabled, Light, Brightness, FlashSpeed, Sound, Volume, RingMode };
inline constexpr std::size_t kGridAttributeCount = 7;

// Attributes of the manual connection's per-light keys, in key order; their own words ("Flash",
// "Ringtone", "Ringmode" with a small m).
enum class ManualAttribute : std::uint8_t { LightRGB, Light, Flash, Brightness, Ringtone, Volume, Ringmode };
inline constexpr std::size_t kManualAttributeCount = 7;

inline constexpr int kSettingsLightSlots = 5;

constexpr std::string_view gridConnectionWord(GridConnection c) {
    constexpr std::string_view words[] = {"Sfb", "Teams", "Cjab", "IVES", "DEXA", "Zoom"};
    return words[static_cast<std::size_t>(c)];
}

constexpr std::string_view gridStatusWord(GridStatus s) {
    constexpr std::string_view words[] = {"OnCall",       "Available",       "Away",
                                          "Busy",         "InMeeting",       "DND",
                                          "IncomingCall", "HeadsetAttached", "HeadsetDetached"};
    return words[static_cast<std::size_t>(s)];
}

constexpr std::string_view gridAttributeWord(GridAttribute a) {
    constexpr std::string_view words[] = {"Enabled", "Light",  "Brightness", "FlashSpeed",
                                          "Sound",   "Volume", "RingMode"};
    return words[static_cast<std::size_t>(a)];
}

constexpr std::string_view manualAttributeWord(ManualAttribute a) {
    constexpr std::string_view words[] = {"LightRGB", "Light",  "Flash",   "Brightness",
                                          "Ringtone", "Volume", "Ringmode"};
    return words[static_cast<std::size_t>(a)];
}

// The status words of one connection's grid, in block order.
struct GridStatusList {
    std::array<GridStatus, 5> items{};
    std::size_t count = 0;
    constexpr const GridStatus* begin() const { return items.data(); }
    constexpr const GridStatus* end() const { return items.data() + count; }
    constexpr std::size_t size() const { return count; }
};

constexpr GridStatusList gridStatuses(GridConnection c) {
    using S = GridStatus;
    switch (c) {
        case GridConnection::Sfb:
        case GridConnection::Teams:
            return {{S::OnCall, S::Available, S::Away, S::Busy, S::DND}, 5};
        case GridConnection::Cjab:
            return {{S::OnCall, S::Available, S::Away, S::InMeeting, S::DND}, 5};
        case GridConnection::IVES:
            return {{S::IncomingCall, S::OnCall, S::Available, S::Away, S::Busy}, 5};
        case GridConnection::DEXA:
            return {{S::IncomingCall, S::OnCall, S::HeadsetAttached, S::HeadsetDetached}, 4};
        case GridConnection::Zoom:
            return {{S::IncomingCall, S::Available, S::Away, S::InMeeting, S::DND}, 5};
    }
    return {};
}

// Position of a status in the connection's block order; nothing when the connection has no such status.
constexpr std::optional<std::size_t> gridStatusPosition(GridConnection c, GridStatus s) {
    const GridStatusList list = gridStatuses(c);
    for (std::size_t i = 0; i < list.count; ++i)
        if (list.items[i] == s) return i;
    return std::nullopt;
}

// Not constexpr on purpose: reaching it while building a key at compile time is a compile error.
void settingsKeyNotInCatalogue();

namespace settings_catalogue {
inline constexpr std::size_t kPlainCount = 0
#define SIGNALCAST_COUNT(name) +1
    SIGNALCAST_PLAIN_SETTINGS_KEYS(SIGNALCAST_COUNT)
#undef SIGNALCAST_COUNT
    ;
constexpr std::size_t gridBlockSize(GridConnection c) {
    return gridStatuses(c).count * kGridAttributeCount * kSettingsLightSlots;
}
constexpr std::size_t gridBlockOffset(GridConnection c) {
    std::size_t offset = kPlainCount;
    for (std::size_t i = 0; i < static_cast<std::size_t>(c); ++i)
        offset += gridBlockSize(static_cast<GridConnection>(i));
    return offset;
}
}  // namespace settings_catalogue

class Key {
public:
    static constexpr std::size_t kPlainCount = settings_catalogue::kPlainCount;
    static constexpr std::size_t gridBlockSize(GridConnection c) {
        return settings_catalogue::gridBlockSize(c);
    }
    static constexpr std::size_t gridBlockOffset(GridConnection c) {
        return settings_catalogue::gridBlockOffset(c);
    }
    static constexpr std::size_t kManualOffset = settings_catalogue::gridBlockOffset(GridConnection::Zoom) +
                                                 settings_catalogue::gridBlockSize(GridConnection::Zoom);
    static constexpr std::size_t kCount = kManualOffset + kManualAttributeCount * kSettingsLightSlots;

    // Implicit, so a plain key can be passed wherever a Key is taken.
    constexpr Key(PlainKey k) : index_(static_cast<std::uint16_t>(k)) {}

    // The grid key of a connection, status, attribute and light slot; nothing when the connection
    // has no such status or the slot is not 0 to 4.
    static constexpr std::optional<Key> grid(GridConnection c, GridStatus s, GridAttribute a, int slot) {
        const auto pos = gridStatusPosition(c, s);
        if (!pos || slot < 0 || slot >= kSettingsLightSlots) return std::nullopt;
        const std::size_t perSlot = gridStatuses(c).count * kGridAttributeCount;
        return Key(static_cast<std::uint16_t>(gridBlockOffset(c) + static_cast<std::size_t>(slot) * perSlot +
                                              *pos * kGridAttributeCount + static_cast<std::size_t>(a)));
    }
    // The manual connection's key of an attribute and light slot; nothing for a slot not 0 to 4.
    static constexpr std::optional<Key> manual(ManualAttribute a, int slot) {
        if (slot < 0 || slot >= kSettingsLightSlots) return std::nullopt;
        return Key(static_cast<std::uint16_t>(kManualOffset +
                                              static_cast<std::size_t>(slot) * kManualAttributeCount +
                                              static_cast<std::size_t>(a)));
    }
    // Compile-time forms: a combination outside the catalogue does not compile.
    static consteval Key gridKey(GridConnection c, GridStatus s, GridAttribute a, int slot) {
        const auto key = grid(c, s, a, slot);
        if (!key) settingsKeyNotInCatalogue();
        return *key;
    }
    static consteval Key manualKey(ManualAttribute a, int slot) {
        const auto key = manual(a, slot);
        if (!key) settingsKeyNotInCatalogue();
        return *key;
    }
    // The key at a catalogue position (0 to kCount - 1): the named keys, then the grids in the order
    // Sfb, Teams, Cjab, IVES, DEXA, Zoom (slot, status, attribute), then the manual keys.
    static constexpr std::optional<Key> fromIndex(std::size_t i) {
        if (i >= kCount) return std::nullopt;
        return Key(static_cast<std::uint16_t>(i));
    }

    constexpr std::size_t index() const { return index_; }
    // The key's exact spelling.
    std::string_view name() const;

    friend constexpr bool operator==(Key, Key) = default;

private:
    constexpr explicit Key(std::uint16_t index) : index_(index) {}
    std::uint16_t index_;
};
