#pragma once
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "core/SettingsKey.h"

class ConfigurationSettings;

// The manual connection's look per light slot: seven values (LightRGB, Light, Flash, Brightness,
// Ringtone, Volume, Ringmode) for each of the five slots, loaded from and saved to the store.
// Values are copied under the block's own lock.
class ManualLightBlock {
public:
    using SlotValues = std::array<std::optional<std::string>, kManualAttributeCount>;

    explicit ManualLightBlock(ConfigurationSettings& settings);

    // Reads the 35 keys, absent values included, and marks the block loaded.
    void load();
    // Stores the 35 values as one group; an absent value removes its key. Before the first load it
    // stores nothing and returns false, so values never read cannot wipe the stored look.
    bool save();
    bool isLoaded() const;

    // One value; nothing for an absent value or a slot out of range.
    std::optional<std::string> value(ManualAttribute attribute, int slot) const;
    // Sets one value; false (and a debug-log line) for a slot out of range.
    bool setValue(ManualAttribute attribute, int slot, std::optional<std::string> value);

private:
    ConfigurationSettings& settings_;
    mutable std::mutex mutex_;
    std::array<SlotValues, kSettingsLightSlots> slots_{};
    bool loaded_ = false;
};
