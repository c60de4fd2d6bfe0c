/*
 * Runs a table connection's status cycle. The tables are loaded into block_ together with per-slot
 * copies of brightness and flash speed. User status words are mapped to a status under
 * transitionMutex_, and only a changed status reaches the lights, after that lock is released.
 * Each light update snapshots self and five other connections and lets SharedLightArbitration
 * choose whose status to show.
 */
#include "connections/core/TableConnection.h"

#include <vector>

#include "connections/core/SharedLightArbitration.h"
#include "core/DebugLog.h"
#include "devices/OrventDevices.h"

namespace {

constexpr std::string_view kOffline = "Offline";

bool inTempGrid(int slot, int row) { return slot >= 0 && slot < kSettingsLightSlots && row >= 0 && row < 5; }

}  // namespace

TableConnection::TableConnection(const ConnectionProfile& profile, ConnectionContext& context)
    : PresenceSource(profile, context), block_(*profile.block, context.settings) {}

void TableConnection::InitializeVariables() {
    // Until the tables are read again, a save must not store them.
    bConfigurationInitialized_ = false;
    {
        std::lock_guard lock(tempMutex_);
        tempBrightnessLevels_ = {};
        tempFlashSpeedValues_ = {};
    }
    PresenceSource::InitializeVariables();
}

void TableConnection::GetConfigurationSettings() {
    block_.load();
    const StatusLightBlockDescriptor& d = block_.descriptor();
    // Both grids are built without the lock and swapped in together, so a reader sees the old pair
    // or the new one; rows beyond the descriptor's rowCount stay empty.
    TempGrid brightness{}, flash{};
    for (int slot = 0; slot < kSettingsLightSlots; ++slot)
        for (std::size_t row = 0; row < d.rowCount && row < kTempRows; ++row) {
            brightness[slot][row] = block_.cell(d.rows[row].status, slot, kColumnBrightness).value_or("");
            flash[slot][row] = block_.cell(d.rows[row].status, slot, kColumnFlashSpeed).value_or("");
        }
    {
        std::lock_guard lock(tempMutex_);
        tempBrightnessLevels_ = std::move(brightness);
        tempFlashSpeedValues_ = std::move(flash);
    }
    // Set only after the grids are in place, so SaveConfigSettings never writes tables from a
    // half-finished read.
    bConfigurationInitialized_ = true;
}

bool TableConnection::SaveConfigSettings() {
    // Tables never read must not overwrite the stored settings.
    if (!bConfigurationInitialized_) return false;
    return block_.save();
}

std::optional<std::string> TableConnection::deriveStatus(const std::string& userStatus) const {
    // A hook's answer takes precedence; the profile's word list is consulted only when there is no
    // hook or the hook answers nothing.
    if (auto h = hooks())
        if (auto mapped = h->mapUserStatus(userStatus)) return *mapped;
    if (const auto status = profile_.statusForUserWord(userStatus)) return std::string(*status);
    return std::nullopt;
}

bool TableConnection::mapStatusLocked() {
    const std::string previous = currentStatus();
    // previous takes the old current even when the word is unknown. With current Busy and an
    // unrecognised word, previous and current both end as Busy and false is returned.
    SetPreviousStatus(previous);
    const auto current = deriveStatus(userStatus());
    if (!current) return false;
    SetbStatusBusy(profile_.isBusyStatus(*current));
    SetCurrentStatus(*current);
    return *current != previous;
}

void TableConnection::SetStatus() {
    // While the service cannot report, nothing is mapped and the statuses keep their values.
    if (!mayShowStatus()) {
        ResetDovovidazas();
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(transitionMutex_);
        changed = mapStatusLocked();
    }
    // Called outside transitionMutex_, so a slow light update never holds up another status
    // transition.
    if (changed) UpdateKelsaForStatusForAllDevicesConfigured();
}

void TableConnection::SetUserStatusOffline(bool keepStatus) {
    bool changed = false;
    {
        std::lock_guard lock(transitionMutex_);
        // Busy and the user status are cleared even on a reconnect, so a later SetStatus maps from
        // the Offline word.
        SetbStatusBusy(false);
        SetUserStatus(std::string(kOffline));
        if (!keepStatus && mayShowStatus()) changed = mapStatusLocked();
    }
    if (changed) UpdateKelsaForStatusForAllDevicesConfigured();
}

void TableConnection::OnSystemSleep() {
    {
        std::lock_guard lock(transitionMutex_);
        // Both statuses are forced to Offline so that the mapping made on wake counts as a change.
        SetCurrentStatus(std::string(kOffline));
        SetPreviousStatus(std::string(kOffline));
        SetbStatusBusy(false);
    }
    CleanUpThreads();
    ResetDovovidazas();
}

void TableConnection::RestoreOnResume() {
    {
        std::lock_guard lock(transitionMutex_);
        SetCurrentStatus(std::string(kOffline));
        SetPreviousStatus(std::string(kOffline));
        SetbStatusBusy(false);
    }
    // Example: a kept user status that maps to Available differs from the forced Offline, so the
    // lights are updated; one that maps to Offline sends nothing.
    SetStatus();
}

void TableConnection::updateLight(OrventDevices& light, LightUpdate update) {
    // Where the profile says so, an "Offline" status takes part in the all-lights decision like
    // any other and is shown when nobody else is.
    const bool offline = currentStatus() == kOffline &&
                         !(update == LightUpdate::AllLights && profile_.offlineSharesInAllLightsUpdate);
    // Only self's offline flag steers the arbitration; the others' offline flags are filled in but
    // never read by it.
    const ArbitrationParty self{code(), bAppConnectionEnabled(), bStatusBusy(), bIsHighPriority(), offline};
    // Holds the five others named by the profile, in profile order; that order decides which busy
    // or marked connection is found first.
    std::array<ArbitrationParty, 5> others{};
    for (std::size_t i = 0; i < others.size(); ++i) {
        const PresenceSource& y = context_.directory.connection(profile_.others[i]);
        others[i] = {y.code(), y.bAppConnectionEnabled(), y.bStatusBusy(), y.bIsHighPriority(),
                     y.currentStatus() == kOffline};
    }
    const std::string codes = light.connectedApplication();
    const auto shown = SharedLightArbitration(codes, self, others);
    if (!shown) return;
    // A chosen code that maps to no connection id leaves the light untouched.
    if (const auto id = connectionOfCode(*shown)) showOnLight(light, *id);
}

std::string TableConnection::statusFunction(GridStatus status, int slot, int entry) const {
    return block_.cell(status, slot, entry).value_or("");
}

StatusLook TableConnection::statusLook(std::string_view status, int slot) const {
    return block_.rowForStatus(status, slot).value_or(StatusLook{});
}

std::string TableConnection::tempBrightnessLevel(int slot, int row) const {
    // An out-of-range cell reads empty without taking the lock; the setters below log it and drop
    // the value.
    if (!inTempGrid(slot, row)) return {};
    std::lock_guard lock(tempMutex_);
    return tempBrightnessLevels_[slot][row];
}

void TableConnection::SetTempBrightnessLevel(int slot, int row, std::string value) {
    if (!inTempGrid(slot, row)) {
        sharedDebugLog().WriteToLogFile("TableConnection: no brightness cell " + std::to_string(slot) + "," +
                                        std::to_string(row));
        return;
    }
    std::lock_guard lock(tempMutex_);
    tempBrightnessLevels_[slot][row] = std::move(value);
}

std::string TableConnection::tempFlashSpeedValue(int slot, int row) const {
    if (!inTempGrid(slot, row)) return {};
    std::lock_guard lock(tempMutex_);
    return tempFlashSpeedValues_[slot][row];
}

void TableConnection::SetTempFlashSpeedValue(int slot, int row, std::string value) {
    if (!inTempGrid(slot, row)) {
        sharedDebugLog().WriteToLogFile("TableConnection: no flash speed cell " + std::to_string(slot) + "," +
                                        std::to_string(row));
        return;
    }
    std::lock_guard lock(tempMutex_);
    tempFlashSpeedValues_[slot][row] = std::move(value);
}
