#pragma once
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/StatusFunctionColumn.h"
#include "core/StatusLightBlockDescriptor.h"

class ConfigurationSettings;

// The column of a key attribute, matched by name.
constexpr int statusFunctionColumn(GridAttribute a) {
    switch (a) {
        case GridAttribute::Enabled:
            return kColumnEnabled;
        case GridAttribute::Light:
            return kColumnLight;
        case GridAttribute::Brightness:
            return kColumnBrightness;
        case GridAttribute::FlashSpeed:
            return kColumnFlashSpeed;
        case GridAttribute::Sound:
            return kColumnSound;
        case GridAttribute::Volume:
            return kColumnVolume;
        case GridAttribute::RingMode:
            return kColumnRingMode;
    }
    return kColumnEnabled;
}

// One light's settings for one status: the seven cells of a table row.
using StatusFunctionRow = std::array<std::optional<std::string>, kStatusFunctionColumns>;
// One status's settings for the five light slots.
using StatusFunctionTable = std::array<StatusFunctionRow, kSettingsLightSlots>;

// A connection's status-light settings: one StatusFunctionTable per status of its block, loaded
// from and saved to the settings store. Cells are copied under the block's own lock, so lights on
// other threads read a consistent value while the settings page changes it.
class StatusLightBlock {
public:
    StatusLightBlock(const StatusLightBlockDescriptor& descriptor, ConfigurationSettings& settings);

    // Reads every key of the block (the stored slots) into its cell, absent values included, and
    // marks the block loaded.
    void load();
    // Copies every cell and stores it under its key, both under mutexSaveSettings, so saves on
    // different threads store in the order they copied; a cell without a value removes its key.
    // Before the first load it stores nothing and returns false.
    bool save();
    bool isLoaded() const;

    // One cell; nothing for an absent value, a status outside the block or an index out of range.
    std::optional<std::string> cell(GridStatus status, int slot, int column) const;
    // Sets one cell; false (and a debug-log line) for a status outside the block or an index out
    // of range.
    bool setCell(GridStatus status, int slot, int column, std::optional<std::string> value);
    // The row a light uses for a connection status ("Online" reads the Available table,
    // "DoNotDisturb" the DND table); nothing for "Offline", a status the block lacks or a bad slot.
    std::optional<StatusFunctionRow> rowForStatus(std::string_view connectionStatus, int slot) const;
    // A copy of one status's table; nothing for a status outside the block.
    std::optional<StatusFunctionTable> table(GridStatus status) const;

    const StatusLightBlockDescriptor& descriptor() const { return descriptor_; }

private:
    const StatusLightBlockDescriptor descriptor_;
    ConfigurationSettings& settings_;
    mutable std::mutex mutex_;
    std::array<StatusFunctionTable, 5> tables_{};
    bool loaded_ = false;
};
