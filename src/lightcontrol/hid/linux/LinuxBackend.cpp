/*
 * Makes a LinuxManager over a fresh udev context and the backend's loop on each call; without a
 * context it logs and returns null.
 */
#include "lightcontrol/hid/linux/LinuxBackend.h"

#include "core/DebugLog.h"
#include "lightcontrol/hid/linux/LinuxManager.h"

namespace hid {

std::unique_ptr<Manager> LinuxBackend::createManager() {
    UdevPtr context(udev_new());
    if (!context) {
        sharedDebugLog().WriteToLogFile("HID: cannot create a udev context");
        return nullptr;
    }
    return std::make_unique<LinuxManager>(loop_, std::move(context));
}

}  // namespace hid
