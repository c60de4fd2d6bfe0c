#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "connections/core/PresenceSource.h"
#include "core/ManualLightBlock.h"
#include "devices/StatusLookSources.h"

// The manual connection: "Online" while the computer is awake, shown on every light that carries
// MANUAL in the look the user set for that light. It and the six other connections exclude each
// other: switching it on switches them off (their enabled states are recorded), switching it off
// gives the recorded states back and lets the main window restore the connections.
class ManualApp final : public PresenceSource, public ManualLookSource {
public:
    explicit ManualApp(ConnectionContext& context);

    void InitializeVariables() override;
    // Reads the 35 per-light values and remembers each slot's brightness and flash speed.
    void GetConfigurationSettings() override;
    // Writes the 35 per-light values; nothing before they were read.
    bool SaveConfigSettings() override;
    void GetManualConfigurationSettings() { GetConfigurationSettings(); }
    bool SaveConfigSettingsManual() { return SaveConfigSettings(); }

    // "Offline", blinking stopped, lights reset; on wake "Online" and shown again.
    void OnSystemSleep() override;
    void RestoreOnResume() override;
    // The manual connection has no service; its status never changes by itself.
    void SetManualStatus() {}
    std::string manualCurrentStatus() const { return currentStatus(); }
    void UpdateKelsaForManualStatusForAllDevicesConfigured() {
        UpdateKelsaForStatusForAllDevicesConfigured();
    }

    // The values of a slot (0-4); the empty text before they are read and outside the range.
    std::string lightRgb(int slot) const { return value(ManualAttribute::LightRGB, slot); }
    std::string light(int slot) const { return value(ManualAttribute::Light, slot); }
    std::string flashSpeed(int slot) const { return value(ManualAttribute::Flash, slot); }
    std::string brightness(int slot) const { return value(ManualAttribute::Brightness, slot); }
    std::string ringtone(int slot) const { return value(ManualAttribute::Ringtone, slot); }
    std::string volume(int slot) const { return value(ManualAttribute::Volume, slot); }
    std::string ringmode(int slot) const { return value(ManualAttribute::Ringmode, slot); }
    // Sets one value of a slot (the page's editors); false for a slot outside 0-4.
    bool SetValue(ManualAttribute attribute, int slot, std::string text);
    ManualLook manualLook(int slot) const override;

    std::string tempBrightnessLevel(int slot) const;
    void SetTempBrightnessLevel(int slot, std::string value);
    std::string tempFlashSpeedValue(int slot) const;
    void SetTempFlashSpeedValue(int slot, std::string value);

    // The Active check box's action with its new state.
    void buttonCheckBoxActiveManual_Clicked(bool checked);
    // Another connection's Active box was switched on while the manual connection is on: it goes
    // off, and the recorded states stay for its next switch-off.
    void SwitchOffForOtherConnection();
    // The enabled state of a connection recorded at the last switch-on (false for the manual one).
    bool recordedEnabled(ConnectionId id) const;

protected:
    void updateLight(OrventDevices& light, LightUpdate update) override;

private:
    std::string value(ManualAttribute attribute, int slot) const;

    ManualLightBlock block_;
    mutable std::mutex tempMutex_;
    std::array<std::string, kSettingsLightSlots> tempBrightnessLevels_;
    std::array<std::string, kSettingsLightSlots> tempFlashSpeedValues_;
    std::array<std::atomic<bool>, kConnectionCount> recordedEnabled_{};
};
