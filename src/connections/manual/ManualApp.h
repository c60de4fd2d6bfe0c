#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "connections/core/ManualConnection.h"
#include "core/ManualLightBlock.h"
#include "devices/StatusLookSources.h"

// The manual connection: "Online" while the computer is awake, shown on every light that carries
// MANUAL in the look the user set for that light. It and the six other connections exclude each
// other: switching it on switches them off (their enabled states are recorded), switching it off
// gives the recorded states back and lets the main window restore the connections.
class ManualApp final : public ManualConnection, public ManualLookSource {
public:
    explicit ManualApp(ConnectionContext& context);

    void InitializeVariables() override;
    // Reads the 35 per-light values and remembers each slot's brightness and flash speed.
    void GetConfigurationSettings() override;
    // Writes the 35 per-light values; nothing before they were read.
    bool SaveConfigSettings() override;
    void GetManualConfigurationSettings() { GetConfigurationSettings(); }

    // "Offline", blinking stopped, lights reset; on wake "Online" and shown again.
    void OnSystemSleep() override;
    void RestoreOnResume() override;
    // The manual connection has no service; its status never changes by itself.
    void SetManualStatus() {}
    std::string manualCurrentStatus() const { return currentStatus(); }
    void UpdateKelsaForManualStatusForAllDevicesConfigured() {
        UpdateKelsaForStatusForAllDevicesConfigured();
    }

    bool SetValue(ManualAttribute attribute, int slot, std::string text) override;
    ManualLook manualLook(int slot) const override;

    std::string tempBrightnessLevel(int slot) const override;
    void SetTempBrightnessLevel(int slot, std::string value) override;
    std::string tempFlashSpeedValue(int slot) const override;
    void SetTempFlashSpeedValue(int slot, std::string value) override;

    void buttonCheckBoxActiveManual_Clicked(bool checked) override;
    void SwitchOffForOtherConnection() override;
    // The enabled state of a connection recorded at the last switch-on (false for the manual one).
    bool recordedEnabled(ConnectionId id) const;

protected:
    void updateLight(OrventDevices& light, LightUpdate update) override;

private:
    std::string value(ManualAttribute attribute, int slot) const override;

    ManualLightBlock block_;
    mutable std::mutex tempMutex_;
    std::array<std::string, kSettingsLightSlots> tempBrightnessLevels_;
    std::array<std::string, kSettingsLightSlots> tempFlashSpeedValues_;
    std::array<std::atomic<bool>, kConnectionCount> recordedEnabled_{};
};
