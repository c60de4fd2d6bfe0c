#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "connections/core/PresenceSource.h"
#include "core/StatusLightBlock.h"
#include "devices/StatusLookSources.h"

// A connection with one status function table per status (every connection but the manual one):
// its tables live in a StatusLightBlock, its status is derived from the service's user status,
// only a change reaches the lights, and a light it shares with others shows whose status
// SharedLightArbitration picks.
class TableConnection : public PresenceSource, public StatusTableSource {
public:
    TableConnection(const ConnectionProfile& profile, ConnectionContext& context);

    void InitializeVariables() override;
    // Reads the stored tables (the profile's slots) and the remembered brightness and flash speed.
    void GetConfigurationSettings() override;
    // Stores the tables under mutexSaveSettings; nothing before they were read.
    bool SaveConfigSettings() override;
    bool bConfigurationInitialized() const { return bConfigurationInitialized_; }

    // previous := current; current and busy from the user status (a word the connection does not
    // know changes neither); a changed status is shown on the lights, an unchanged one sends
    // nothing.
    void SetStatus();
    // The disconnect: not busy, user status "Offline"; unless keepStatus (a reconnect), the status
    // follows as SetStatus does.
    void SetUserStatusOffline(bool keepStatus);
    // Statuses "Offline" and not busy, blinking stopped, lights reset.
    void OnSystemSleep() override;
    // Statuses "Offline", then the status derived again from the kept user status.
    void RestoreOnResume() override;

    // The text of one table cell (entry 0-6 of a slot 0-4); the empty text outside the table.
    std::string statusFunction(GridStatus status, int slot, int entry) const;
    StatusLightBlock& block() { return block_; }
    StatusLook statusLook(std::string_view status, int slot) const override;

    // The brightness and flash speed of a page row for a slot (row and slot 0-4), as last read or
    // chosen; out of range reads empty and is not written.
    std::string tempBrightnessLevel(int slot, int row) const;
    void SetTempBrightnessLevel(int slot, int row, std::string value);
    std::string tempFlashSpeedValue(int slot, int row) const;
    void SetTempFlashSpeedValue(int slot, int row, std::string value);

protected:
    void updateLight(OrventDevices& light, LightUpdate update) override;
    // False while the service cannot report a status; the lights carrying the code are then reset.
    virtual bool mayShowStatus() const { return true; }
    // The status word for a user status; nothing when the word changes nothing.
    std::optional<std::string> deriveStatus(const std::string& userStatus) const;

private:
    static constexpr int kTempRows = 5;
    using TempGrid = std::array<std::array<std::string, kTempRows>, kSettingsLightSlots>;

    // Under transitionMutex_: previous := current, current and busy from the user status; true
    // when the status changed.
    bool mapStatusLocked();

    StatusLightBlock block_;
    // One lock around each read-and-replace of the statuses and busy flag (mapping, disconnect,
    // sleep, wake); the light update that follows runs after it is released.
    std::mutex transitionMutex_;
    std::atomic<bool> bConfigurationInitialized_{false};
    mutable std::mutex tempMutex_;
    TempGrid tempBrightnessLevels_;
    TempGrid tempFlashSpeedValues_;
};
