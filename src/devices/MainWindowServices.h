#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "lightcontrol/DeviceTypeCode.h"

// What a light needs of the main window controller. The controller implements it; tests use a
// fake. Every operation may be called from any thread and must not block.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // Lights found by the last discovery, 0 to 5.
    virtual std::int32_t nNumberOfDevices() const = 0;
    // True from the system's will-sleep notice until its did-wake notice; lights are left alone.
    virtual bool bPowerModeSleep() const = 0;
    // True once the application has begun to quit; light updates then return at once, so none
    // holds a slot while the quit resets the lights.
    virtual bool bShuttingDown() const { return false; }
    // True while the user has muted all lights from the main window.
    virtual bool bDevicesMuted() const = 0;
    // The model name shown for a light type (DeviceNameForType unless the application says else).
    virtual std::string GetDeviceNameFromDeviceType(DeviceTypeCode type) const;
    // The lock held while the light in this slot is updated, or null for a slot outside 0-4.
    // By default the process-wide mutexDeviceSync of the slot.
    virtual std::mutex* deviceSyncLock(int slot);
};

// The model name of a light type; the empty text for a type without one.
std::string DeviceNameForType(DeviceTypeCode type);
