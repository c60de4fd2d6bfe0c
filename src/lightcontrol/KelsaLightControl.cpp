// The library's free functions over the installed LightControlLibrary (discovery and senders;
// the commands are in LightCommands.cpp).
#include "lightcontrol/KelsaLightControl.h"

#include "lightcontrol/LightControlLibrary.h"

namespace {
// Fetched afresh on every call rather than cached, so each free function below forwards to
// whatever library sharedLightControlLibrary answers at that moment.
std::shared_ptr<LightControlLibrary> lib() { return sharedLightControlLibrary(); }
}  // namespace

std::array<DeviceInfo, kMaxKelsaDevices> asDeviceInfo() { return lib()->deviceInfo(); }
DeviceTypeCode GetDeviceTypeCode(int slot) { return lib()->deviceTypeCode(slot); }
std::string GetDeviceIdentity(int slot) { return lib()->deviceIdentity(slot); }
std::int32_t GetNumberOfKelsaDevices() { return lib()->numberOfDevices(); }
bool IsDevicePlugged() { return lib()->devicePlugged(); }

bool FindDevices(std::int32_t* count) { return lib()->findDevices(count); }
void ReleaseDevices() { lib()->releaseDevices(); }
void RegisterForOnUsbHidDeviceHotPlugCallBack(HotPlugFunction function) {
    lib()->setHotPlugFunction(std::move(function));
}
void RegisterForOnUsbHidDeviceHotUnPlugCallBack(HotPlugFunction function) {
    lib()->setHotUnPlugFunction(std::move(function));
}
LightResult GetDeviceUniqueId(std::uint8_t slot, std::uint32_t* id) {
    return lib()->getDeviceUniqueId(slot, id);
}

LightResult HIDSendKelsaControlCode(std::uint8_t slot, std::uint8_t colourCode) {
    return lib()->sendControlCode(slot, colourCode);
}
LightResult HIDSendKelsa30ControlCode(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                      std::uint8_t blue, std::uint8_t lightControl, std::uint8_t music1,
                                      std::uint8_t music2) {
    // The six bytes go into a LightBytes in field order (red, green, blue, light control, first
    // music byte, second music byte); the library builds the 8-byte report from that and decides
    // whether to send it.
    return lib()->sendLightReport(slot, {red, green, blue, lightControl, music1, music2});
}
LightResult HIDSendVindraControlCode(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue, std::uint8_t lightControl) {
    // Same LightBytes shape as the 8-byte sender, with both music bytes passed as 0; the library
    // adds the headset report ID and builds the body.
    return lib()->sendHeadsetReport(slot, {red, green, blue, lightControl, 0, 0});
}
LightResult SendKelsaNameDisplayControlCommand(std::uint8_t slot, const NameDisplayReport& report) {
    return lib()->sendNameDisplayReport(slot, report);
}
LightResult SendNameDisplayLightControlCommand(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                               std::uint8_t blue, std::uint8_t lightControl) {
    // sendNameDisplayLightControl reads only byLightControl and the three colour bytes, so the
    // zero music bytes never reach the display.
    return lib()->sendNameDisplayLightControl(slot, {red, green, blue, lightControl, 0, 0});
}
LightResult ClearTextOnNameDisplay(std::uint8_t slot) { return lib()->clearTextOnNameDisplay(slot); }
LightResult SetTextStartOffsetOnNameDisplay(std::uint8_t slot, std::uint8_t offset) {
    return lib()->setTextStartOffsetOnNameDisplay(slot, offset);
}
LightResult GetNameDisplayDeviceUniqueId(std::uint8_t slot, std::uint32_t* id) {
    return lib()->getNameDisplayDeviceUniqueId(slot, id);
}
LightResult CheckNameDisplaySlot(std::uint8_t slot) { return lib()->checkNameDisplaySlot(slot); }

// library_ keeps alive the library whose lock is taken, and the destructor unlocks that same one;
// acquired_ can call through it because members initialise in declaration order, library_ first.
NameDisplayOperationLock::NameDisplayOperationLock()
    : library_(lib()), acquired_(library_->lockNameDisplayOperation()) {}

NameDisplayOperationLock::~NameDisplayOperationLock() {
    // A failed acquire (after ReleaseDevices) holds nothing, so unlocking then would give back a
    // lock this object never took.
    if (acquired_) library_->unlockNameDisplayOperation();
}
