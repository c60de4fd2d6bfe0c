/*
 * Runs the manual connection. Its per-light values live in block_, and each slot's brightness and
 * flash speed are also kept under tempMutex_. Its status only moves between Online and Offline, on
 * wake and sleep. The Active box switches the six others off and records their enabled states;
 * clearing it gives those states back before the host restores the connections.
 */
#include "connections/manual/ManualApp.h"

#include "connections/core/ConnectionHost.h"
#include "connections/core/ConnectionPage.h"
#include "connections/core/ManageConnections.h"
#include "core/DebugLog.h"
#include "core/StringUtils.h"
#include "devices/OrventDevices.h"

namespace {

constexpr std::string_view kOnline = "Online";
constexpr std::string_view kOffline = "Offline";

// The six others in the order the Active box switches them off. The first four have their box
// cleared before they are switched off, the last two after.
constexpr ConnectionId kExcluded[] = {ConnectionId::Sfb,  ConnectionId::Teams, ConnectionId::Cjab,
                                      ConnectionId::IVES, ConnectionId::Dexa,  ConnectionId::Zoom};
// The index in kExcluded from which a box is cleared after the switch-off: Sfb, Teams, Cjab and
// IVES come before it, Dexa and Zoom after.
constexpr std::size_t kBoxClearedFirst = 4;

}  // namespace

ManualApp::ManualApp(ConnectionContext& context)
    : ManualConnection(kManualProfile, context), block_(context.settings) {}

void ManualApp::InitializeVariables() {
    {
        std::lock_guard lock(tempMutex_);
        tempBrightnessLevels_ = {};
        tempFlashSpeedValues_ = {};
    }
    // Without a switch-on since this reset, a switch-off leaves all six disabled.
    for (auto& flag : recordedEnabled_) flag = false;
    PresenceSource::InitializeVariables();
}

void ManualApp::GetConfigurationSettings() {
    block_.load();
    std::lock_guard lock(tempMutex_);
    // The copies are filled under tempMutex_ from the values block_ has just loaded; an absent
    // value becomes empty text.
    for (int slot = 0; slot < kSettingsLightSlots; ++slot) {
        tempFlashSpeedValues_[slot] = block_.value(ManualAttribute::Flash, slot).value_or("");
        tempBrightnessLevels_[slot] = block_.value(ManualAttribute::Brightness, slot).value_or("");
    }
}

bool ManualApp::SaveConfigSettings() { return block_.save(); }

std::string ManualApp::value(ManualAttribute attribute, int slot) const {
    return block_.value(attribute, slot).value_or("");
}

bool ManualApp::SetValue(ManualAttribute attribute, int slot, std::string text) {
    return block_.setValue(attribute, slot, std::move(text));
}

ManualLook ManualApp::manualLook(int slot) const {
    // Each value is passed as block_ gives it, absence included, unlike value(), which turns
    // absence into empty text.
    return {block_.value(ManualAttribute::LightRGB, slot), block_.value(ManualAttribute::Light, slot),
            block_.value(ManualAttribute::Flash, slot),    block_.value(ManualAttribute::Brightness, slot),
            block_.value(ManualAttribute::Ringtone, slot), block_.value(ManualAttribute::Volume, slot),
            block_.value(ManualAttribute::Ringmode, slot)};
}

std::string ManualApp::tempBrightnessLevel(int slot) const {
    if (slot < 0 || slot >= kSettingsLightSlots) return {};
    std::lock_guard lock(tempMutex_);
    return tempBrightnessLevels_[slot];
}

void ManualApp::SetTempBrightnessLevel(int slot, std::string value) {
    if (slot < 0 || slot >= kSettingsLightSlots) {
        sharedDebugLog().WriteToLogFile("ManualApp: no brightness slot " + std::to_string(slot));
        return;
    }
    std::lock_guard lock(tempMutex_);
    tempBrightnessLevels_[slot] = std::move(value);
}

std::string ManualApp::tempFlashSpeedValue(int slot) const {
    if (slot < 0 || slot >= kSettingsLightSlots) return {};
    std::lock_guard lock(tempMutex_);
    return tempFlashSpeedValues_[slot];
}

void ManualApp::SetTempFlashSpeedValue(int slot, std::string value) {
    if (slot < 0 || slot >= kSettingsLightSlots) {
        sharedDebugLog().WriteToLogFile("ManualApp: no flash speed slot " + std::to_string(slot));
        return;
    }
    std::lock_guard lock(tempMutex_);
    tempFlashSpeedValues_[slot] = std::move(value);
}

void ManualApp::OnSystemSleep() {
    // Only the current status changes, with no transition lock; the previous status is left
    // untouched.
    SetCurrentStatus(std::string(kOffline));
    CleanUpThreads();
    ResetDovovidazas();
}

void ManualApp::RestoreOnResume() {
    // Online regardless of the status before sleep, and shown on every configured light.
    SetCurrentStatus(std::string(kOnline));
    UpdateKelsaForStatusForAllDevicesConfigured();
}

void ManualApp::updateLight(OrventDevices& light, LightUpdate /*update*/) {
    // The manual look needs no arbitration: it shows wherever MANUAL is carried.
    const std::string codes = light.connectedApplication();
    const std::string status = currentStatus();
    // A substring test on the carried codes; the kind of update is ignored.
    if (codes.empty() || !sharedStringUtils().IsString1ContainsString2(codes, code())) return;
    if (!bAppConnectionEnabled() || status == kOffline) return;
    light.SetbUpdateKelsaSound(true);
    light.UpdateKelsaForManualStatus(status);
}

void ManualApp::buttonCheckBoxActiveManual_Clicked(bool checked) {
    ManageConnections& manager = context_.manager;
    if (checked) {
        // For each of the six, in kExcluded order: record its enabled state, then clear its box
        // and switch it off. Example: Teams enabled and Zoom disabled are recorded as true and
        // false, and given back that way on switch-off.
        for (std::size_t i = 0; i < std::size(kExcluded); ++i) {
            const ConnectionId id = kExcluded[i];
            PresenceSource& other = context_.directory.connection(id);
            recordedEnabled_[connectionIndex(id)] = manager.IsEnabled(id);
            if (i < kBoxClearedFirst) other.setPageActiveChecked(false);
            manager.SetEnabled(id, false);
            other.DisableApplicationConnection();
            if (i >= kBoxClearedFirst) other.setPageActiveChecked(false);
        }
        manager.EnableManual();
        EnableApplicationConnection();
    } else {
        // Manual is switched off before the recorded states are given back, so the host restores
        // the connections with manual already off.
        manager.DisableManual();
        DisableApplicationConnection();
        for (ConnectionId id : kExcluded) manager.SetEnabled(id, recordedEnabled_[connectionIndex(id)]);
        context_.host.RestoreConnections();
    }
    context_.host.UpdateConnectButtonOnManual();
    manager.SaveConnectionsSettings();
}

void ManualApp::SwitchOffForOtherConnection() {
    // Unlike a switch-off from the box, no recorded state is given back here.
    setPageActiveChecked(false);
    context_.manager.DisableManual();
    DisableApplicationConnection();
}

bool ManualApp::recordedEnabled(ConnectionId id) const { return recordedEnabled_[connectionIndex(id)]; }
