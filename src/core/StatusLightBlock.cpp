/*
 * Keeps one connection's status-light cells in memory. load() reads every grid key the descriptor
 * names into tables_: one table per block row, one row per light slot and one cell per column. The
 * accessors read and write single cells, rows or whole tables under mutex_, and save() writes
 * every cell back in one storeMany call. Cells stay absent until load(), and save() refuses to run
 * before it.
 */
#include "core/StatusLightBlock.h"

#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/SharedLocks.h"

namespace {
// The key attributes in the key's order; statusFunctionColumn maps each one to its column, e.g.
// Brightness is third here but goes to column 3, while FlashSpeed goes to column 2.
constexpr GridAttribute kAttributes[] = {
    GridAttribute::Enabled, GridAttribute::Light,  GridAttribute::Brightness, GridAttribute::FlashSpeed,
    GridAttribute::Sound,   GridAttribute::Volume, GridAttribute::RingMode};

// Checks slot and column against the table bounds; callers that only need the slot checked pass
// column 0.
bool inRange(int slot, int column) {
    return slot >= 0 && slot < kSettingsLightSlots && column >= 0 && column < kStatusFunctionColumns;
}
}  // namespace

StatusLightBlock::StatusLightBlock(const StatusLightBlockDescriptor& descriptor,
                                   ConfigurationSettings& settings)
    : descriptor_(descriptor), settings_(settings) {}

void StatusLightBlock::load() {
    // Filled without the lock so the settings reads do not block readers, then swapped in whole
    // under the lock below, so no reader sees a half-loaded block.
    std::array<StatusFunctionTable, 5> loaded{};
    for (int slot = 0; slot < kSettingsLightSlots; ++slot)
        for (std::size_t row = 0; row < descriptor_.rowCount; ++row)
            for (GridAttribute a : kAttributes) {
                const auto key = Key::grid(descriptor_.connection, descriptor_.rows[row].status, a, slot);
                // A status and attribute pair without a key is skipped and its cell stays absent.
                if (key)
                    loaded[row][static_cast<std::size_t>(slot)][statusFunctionColumn(a)] =
                        settings_.read(*key);
            }
    std::lock_guard lock(mutex_);
    tables_ = std::move(loaded);
    loaded_ = true;
}

bool StatusLightBlock::save() {
    // The copy is made under the save lock too: a save that copied before another thread's newer
    // save could otherwise store its older cells after it.
    std::lock_guard save(mutexSaveSettings);
    std::vector<SettingValue> values;
    {
        std::lock_guard lock(mutex_);
        if (!loaded_) return false;
        // An upper bound: attributes that have no key add nothing.
        values.reserve(descriptor_.rowCount * kGridAttributeCount * kSettingsLightSlots);
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            for (std::size_t row = 0; row < descriptor_.rowCount; ++row)
                for (GridAttribute a : kAttributes) {
                    const auto key = Key::grid(descriptor_.connection, descriptor_.rows[row].status, a, slot);
                    if (key)
                        values.push_back(
                            {*key, tables_[row][static_cast<std::size_t>(slot)][statusFunctionColumn(a)]});
                }
    }
    // Stored after mutex_ is released but still under the save lock, so cell edits can go on while
    // the store works.
    settings_.storeMany(values);
    return true;
}

bool StatusLightBlock::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<std::string> StatusLightBlock::cell(GridStatus status, int slot, int column) const {
    const auto row = descriptor_.rowOf(status);
    // The status and indexes are checked before locking; only the copy needs mutex_.
    if (!row || !inRange(slot, column)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return tables_[*row][static_cast<std::size_t>(slot)][static_cast<std::size_t>(column)];
}

bool StatusLightBlock::setCell(GridStatus status, int slot, int column, std::optional<std::string> value) {
    const auto row = descriptor_.rowOf(status);
    if (!row || !inRange(slot, column)) {
        sharedDebugLog().WriteToLogFile("StatusLightBlock: no cell " + std::string(gridStatusWord(status)) +
                                        " " + std::to_string(slot) + "," + std::to_string(column) + " for " +
                                        std::string(gridConnectionWord(descriptor_.connection)));
        return false;
    }
    std::lock_guard lock(mutex_);
    tables_[*row][static_cast<std::size_t>(slot)][static_cast<std::size_t>(column)] = std::move(value);
    return true;
}

std::optional<StatusFunctionRow> StatusLightBlock::rowForStatus(std::string_view connectionStatus,
                                                                int slot) const {
    const auto row = descriptor_.rowForServedStatus(connectionStatus);
    if (!row || !inRange(slot, 0)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return tables_[*row][static_cast<std::size_t>(slot)];
}

std::optional<StatusFunctionTable> StatusLightBlock::table(GridStatus status) const {
    const auto row = descriptor_.rowOf(status);
    if (!row) return std::nullopt;
    std::lock_guard lock(mutex_);
    return tables_[*row];
}
