/*
 * Fakes the main window controller for the device and nameplate windows, built over the fixture's
 * FakeMainUi and light list. It reports the main UI's light count and hands out light objects by
 * slot. It records re-apply calls and window requests, and returns a test-set Skype for Business
 * name. A mutex guards the name and the re-apply list, while the window counters are atomic.
 */
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/DeviceWindowServices.h"
#include "devices/DevicesFixture.h"

// The main window controller as the Devices and nameplate windows see it, over the fixture's
// light objects; records re-applies and window requests.
class FakeWindowServices final : public DeviceWindowServices {
public:
    FakeWindowServices(FakeMainUi& mainUi, std::vector<std::unique_ptr<OrventDevices>>& lights)
        : mainUi_(mainUi), lights_(lights) {}

    // The count comes from mainUi, which tests set after discovery, not from the size of the light
    // list.
    std::int32_t nNumberOfDevices() const override { return mainUi_.count; }
    // Returns null for any slot outside the light list.
    OrventDevices* orventDevice(int slot) override {
        return slot >= 0 && slot < static_cast<int>(lights_.size()) ? lights_[slot].get() : nullptr;
    }
    std::string GetDeviceNameFromDeviceType(DeviceTypeCode type) const override {
        return DeviceNameForType(type);
    }
    void UpdateKelsaForStatusForSelectedDevice(std::string_view code, int slot) override {
        std::lock_guard lock(mutex);
        reapplied.emplace_back(std::string(code), slot);
    }
    // Returns a copy of the name taken under the mutex.
    std::optional<std::string> sfbFullUserName() const override {
        std::lock_guard lock(mutex);
        return sfbName;
    }
    void closeManageDevicesWindow() override { ++devicesWindowClosed; }
    void closeConfigureNameplateWindow() override { ++nameplateWindowClosed; }
    void openNameplateConfigurationWindow() override { ++nameplateWindowOpened; }

    // Copies the recorded calls under the mutex so the caller gets a stable list.
    std::vector<std::pair<std::string, int>> reappliedCalls() const {
        std::lock_guard lock(mutex);
        return reapplied;
    }

    mutable std::mutex mutex;
    std::vector<std::pair<std::string, int>> reapplied;
    std::optional<std::string> sfbName;
    std::atomic<int> devicesWindowClosed{0};
    std::atomic<int> nameplateWindowClosed{0};
    std::atomic<int> nameplateWindowOpened{0};

private:
    FakeMainUi& mainUi_;
    std::vector<std::unique_ptr<OrventDevices>>& lights_;
};
