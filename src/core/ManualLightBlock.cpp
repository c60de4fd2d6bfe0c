/*
 * Keeps an in-memory copy of the manual connection's per-slot values. load fills it from the
 * settings store, value and setValue read and change it, and save writes it back in one group.
 */
#include "core/ManualLightBlock.h"

#include <vector>

#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"

ManualLightBlock::ManualLightBlock(ConfigurationSettings& settings) : settings_(settings) {}

void ManualLightBlock::load() {
    // Values are read into a local array without the lock and swapped in at once, so readers never
    // see a half-loaded block. A slot and attribute pair without a key stays absent.
    std::array<SlotValues, kSettingsLightSlots> loaded{};
    for (int slot = 0; slot < kSettingsLightSlots; ++slot)
        for (std::size_t a = 0; a < kManualAttributeCount; ++a)
            if (const auto key = Key::manual(static_cast<ManualAttribute>(a), slot))
                loaded[static_cast<std::size_t>(slot)][a] = settings_.read(*key);
    std::lock_guard lock(mutex_);
    slots_ = std::move(loaded);
    loaded_ = true;
}

bool ManualLightBlock::save() {
    std::vector<SettingValue> values;
    {
        std::lock_guard lock(mutex_);
        if (!loaded_) return false;
        values.reserve(kManualAttributeCount * kSettingsLightSlots);
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            for (std::size_t a = 0; a < kManualAttributeCount; ++a)
                if (const auto key = Key::manual(static_cast<ManualAttribute>(a), slot))
                    values.push_back({*key, slots_[static_cast<std::size_t>(slot)][a]});
    }
    // The store is written after the block's lock is released, from the copy taken under it.
    settings_.storeMany(values);
    return true;
}

bool ManualLightBlock::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<std::string> ManualLightBlock::value(ManualAttribute attribute, int slot) const {
    // The range is checked before locking, and an out-of-range slot answers nothing without a log
    // line.
    if (slot < 0 || slot >= kSettingsLightSlots) return std::nullopt;
    std::lock_guard lock(mutex_);
    return slots_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(attribute)];
}

bool ManualLightBlock::setValue(ManualAttribute attribute, int slot, std::optional<std::string> value) {
    if (slot < 0 || slot >= kSettingsLightSlots) {
        sharedDebugLog().WriteToLogFile("ManualLightBlock: no light slot " + std::to_string(slot));
        return false;
    }
    std::lock_guard lock(mutex_);
    slots_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(attribute)] = std::move(value);
    return true;
}
