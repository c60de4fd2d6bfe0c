#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/MainLoop.h"
#include "lightcontrol/hid/HidManager.h"
#include "lightcontrol/hid/linux/LinuxDevice.h"
#include "lightcontrol/hid/linux/UdevHandles.h"

namespace hid {

// Finds hidraw devices through libudev and follows hot-plug through a udev monitor whose socket
// sits on the main loop. open, close, the destructor and every callback run on the main thread;
// setMatching, the callback setters and copyDevices may be called from any thread.
class LinuxManager final : public Manager {
public:
    LinuxManager(MainLoop& loop, UdevPtr udev);
    ~LinuxManager() override;

    // Applies to devices found from the next open or arrival on.
    void setMatching(std::vector<MatchRule> rules) override;
    void setMatchedCallback(DeviceCallback callback) override;
    void setRemovedCallback(DeviceCallback callback) override;
    // Starts the monitor, then lists the matching devices attached now (copyDevices has them at
    // once; the matched callback hears of them when the loop runs). A second open is a no-op.
    [[nodiscard]] Result open() override;
    // Stops the monitor and empties the listing. Devices handed out keep their node open and keep
    // working until they are dropped, but no longer deliver input reports.
    void close() override;
    std::vector<std::shared_ptr<Device>> copyDevices() const override;

    // What the manager learns of one hidraw node from udev and sysfs, or nothing when the node has
    // no device file or no parent HID device.
    static std::optional<LinuxDevice::Info> describe(udev_device* hidraw);

private:
    bool matches(const LinuxDevice::Info& info) const;
    // Opens, watches and lists a matching node; returns the new device, or null when the node does
    // not match or is listed already.
    std::shared_ptr<LinuxDevice> addIfMatching(udev_device* hidraw);
    // Unlists the device at syspath and returns it, or null when it was not listed.
    std::shared_ptr<LinuxDevice> removeListed(const std::string& syspath);
    bool isListed(const std::shared_ptr<LinuxDevice>& device) const;
    void onMonitorReadable();
    void reportMatched(const std::shared_ptr<LinuxDevice>& device);
    void reportRemoved(const std::shared_ptr<LinuxDevice>& device);

    MainLoop& loop_;
    const UdevPtr udev_;

    // Main thread only.
    UdevMonitorPtr monitor_;
    MainLoop::WatchId monitorWatch_ = 0;
    std::uint64_t generation_ = 0;  // changes at each close, so that queued reports of an earlier
                                    // open are dropped
    // Expires with the manager, for work queued on the loop.
    std::shared_ptr<LinuxManager*> self_ = std::make_shared<LinuxManager*>(this);

    mutable std::mutex mutex_;
    std::vector<MatchRule> rules_;
    DeviceCallback matched_;
    DeviceCallback removed_;
    std::map<std::string, std::shared_ptr<LinuxDevice>> devices_;  // by sysfs path
};

}  // namespace hid
