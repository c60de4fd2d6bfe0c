#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lightcontrol/DeviceTypeCode.h"

class OrventDevices;

// What the Devices and nameplate windows need of the main window controller. The controller
// implements it; tests use a fake. Called on the UI thread unless said otherwise.
class DeviceWindowServices {
public:
    virtual ~DeviceWindowServices() = default;

    // Lights found by the last discovery, 0 to 5. Any thread.
    virtual std::int32_t nNumberOfDevices() const = 0;
    // The light object of a slot (the controller's aoOrventDevices), or null for a slot outside
    // 0-4. The objects live as long as the controller. Any thread.
    virtual OrventDevices* orventDevice(int slot) = 0;
    // The model name shown in the Devices window's list for a light type.
    virtual std::string GetDeviceNameFromDeviceType(DeviceTypeCode type) const = 0;
    // Has one connection ("SFB", "CJAB", "IVES", "MANUAL", "TEAMS", "DEXA" or "ZOOM") show its
    // current status on the light in this slot, as its UpdateKelsaFor<X>StatusForSelectedDevice:
    // does. Called from the diagnostics thread.
    virtual void UpdateKelsaForStatusForSelectedDevice(std::string_view connectionCode, int slot) = 0;
    // The Skype for Business user's full name as last received, or nothing.
    virtual std::optional<std::string> sfbFullUserName() const = 0;

    // The windows the controller owns.
    virtual void closeManageDevicesWindow() = 0;
    virtual void closeConfigureNameplateWindow() = 0;
    // Brings the nameplate window to the front and makes it the key window.
    virtual void openNameplateConfigurationWindow() = 0;
};

// A controller without lights or windows, for the windows' logic made before the application
// installs its own.
DeviceWindowServices& NoDeviceWindowServices();
