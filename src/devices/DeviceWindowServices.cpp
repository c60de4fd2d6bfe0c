/*
 * Supplies a controller with no lights and no user name, which ignores every status and window
 * request.
 */
#include "devices/DeviceWindowServices.h"

namespace {
class NoController final : public DeviceWindowServices {
public:
    std::int32_t nNumberOfDevices() const override { return 0; }
    // Gives null for every slot, so a caller that looks up a light stops before using one.
    OrventDevices* orventDevice(int) override { return nullptr; }
    std::string GetDeviceNameFromDeviceType(DeviceTypeCode) const override { return {}; }
    void UpdateKelsaForStatusForSelectedDevice(std::string_view, int) override {}
    std::optional<std::string> sfbFullUserName() const override { return std::nullopt; }
    void closeManageDevicesWindow() override {}
    void closeConfigureNameplateWindow() override {}
    void openNameplateConfigurationWindow() override {}
};
}  // namespace

DeviceWindowServices& NoDeviceWindowServices() {
    // Built on the first call and shared by every caller for the rest of the process.
    static NoController controller;
    return controller;
}
