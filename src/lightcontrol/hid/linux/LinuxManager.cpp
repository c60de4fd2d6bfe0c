/*
 * Finds hidraw nodes through libudev, describes each from its udev properties and its parent HID
 * device's report descriptor, and keeps the matching ones in devices_, keyed by sysfs path. open
 * starts the udev monitor on the main loop before listing the attached nodes, and the duplicate
 * check in addIfMatching keeps a node seen by both listed once. Arrivals from the monitor go
 * through addIfMatching; removals from the monitor and a device's own hang-up both go through
 * removeListed, so each device is reported removed at most once. Callbacks are copied under mutex_
 * and called outside it, and generation_ and the weak self_ stop queued work and the event loop
 * once a callback has closed or destroyed the manager.
 */
#include "lightcontrol/hid/linux/LinuxManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/DebugLog.h"
#include "lightcontrol/hid/linux/HidId.h"
#include "lightcontrol/hid/linux/ReportDescriptor.h"

namespace hid {

namespace {

// The kernel keeps report descriptors up to this size.
constexpr std::size_t kMaxDescriptorSize = 4096;

// Returns an empty vector when the file cannot be opened, and otherwise the bytes read before end
// of file, an error or the size limit.
std::vector<std::uint8_t> readDescriptor(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    bytes.resize(kMaxDescriptorSize);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // An interrupted read is retried instead of ending the descriptor early.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to the bytes actually read, so the parser never sees the unused zero tail.
    bytes.resize(filled);
    return bytes;
}

// Gives e.g. "/dev/hidraw3 vendor 0x1234 product 0x0001 usage 0x5"; the longest suffix, with three
// full 32-bit values, is 54 characters, within the 64-byte buffer.
std::string describeForLog(const LinuxDevice::Info& info) {
    char ids[64];
    std::snprintf(ids, sizeof ids, " vendor 0x%04X product 0x%04X usage 0x%X", info.vendorId, info.productId,
                  info.primaryUsage);
    return info.devnode + ids;
}

}  // namespace

LinuxManager::LinuxManager(MainLoop& loop, UdevPtr udev) : loop_(loop), udev_(std::move(udev)) {}

LinuxManager::~LinuxManager() { close(); }

void LinuxManager::setMatching(std::vector<MatchRule> rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
}

void LinuxManager::setMatchedCallback(DeviceCallback callback) {
    std::lock_guard lock(mutex_);
    matched_ = std::move(callback);
}

void LinuxManager::setRemovedCallback(DeviceCallback callback) {
    std::lock_guard lock(mutex_);
    removed_ = std::move(callback);
}

// Gives nothing when the node lacks a sysfs path or device file, has no parent HID device, or that
// parent's HID_ID property is missing or does not parse. The primary usage stays 0 when the
// descriptor cannot be read or has no application collection with a Usage.
std::optional<LinuxDevice::Info> LinuxManager::describe(udev_device* hidraw) {
    const char* syspath = udev_device_get_syspath(hidraw);
    const char* devnode = udev_device_get_devnode(hidraw);
    if (!syspath || !devnode) return std::nullopt;
    // Owned by hidraw; not released here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (!hid) return std::nullopt;
    const char* hidId = udev_device_get_property_value(hid, "HID_ID");
    const auto id = hidId ? parseHidId(hidId) : std::nullopt;
    if (!id) return std::nullopt;
    LinuxDevice::Info info{syspath, devnode, id->vendorId, id->productId, 0};
    if (const char* hidPath = udev_device_get_syspath(hid)) {
        info.primaryUsage =
            primaryUsageOf(readDescriptor(std::string(hidPath) + "/report_descriptor")).value_or(0);
    }
    return info;
}

// A device matches only when one rule equals it in vendor, product and primary usage; with no
// rules nothing matches.
bool LinuxManager::matches(const LinuxDevice::Info& info) const {
    std::lock_guard lock(mutex_);
    for (const MatchRule& rule : rules_) {
        if (rule.vendorId == info.vendorId && rule.productId == info.productId &&
            rule.primaryUsage == info.primaryUsage)
            return true;
    }
    return false;
}

std::shared_ptr<LinuxDevice> LinuxManager::addIfMatching(udev_device* hidraw) {
    auto info = describe(hidraw);
    if (!info || !matches(*info)) return nullptr;
    {
        std::lock_guard lock(mutex_);
        // Keeps a node reported by both the listing and the monitor from being opened a second
        // time.
        if (devices_.contains(info->syspath)) return nullptr;
    }
    // open returns a device even when the node fails to open; it is listed and announced like any
    // other, and startWatching does nothing for it.
    auto device = LinuxDevice::open(*info);
    // Runs on hang-up or read error; removeListed gives null if a udev remove event already
    // unlisted the device, so the removal is reported once.
    device->startWatching(loop_, [this, syspath = info->syspath] {
        if (auto gone = removeListed(syspath)) reportRemoved(gone);
    });
    std::lock_guard lock(mutex_);
    devices_.emplace(info->syspath, device);
    return device;
}

std::shared_ptr<LinuxDevice> LinuxManager::removeListed(const std::string& syspath) {
    std::shared_ptr<LinuxDevice> device;
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(syspath);
        if (it == devices_.end()) return nullptr;
        device = std::move(it->second);
        devices_.erase(it);
    }
    // Called after the lock is released, on the device just taken out of the map.
    device->markGone();
    return device;
}

bool LinuxManager::isListed(const std::shared_ptr<LinuxDevice>& device) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device->identity());
    // Compares the pointer too, so a replacement listed under the same syspath after an unplug and
    // replug does not count as the earlier device.
    return it != devices_.end() && it->second == device;
}

Result LinuxManager::open() {
    if (monitor_) return kSuccess;
    // Cleared so that a creation failure that leaves errno unset is reported as EIO rather than a
    // stale value.
    errno = 0;
    UdevMonitorPtr monitor(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor) {
        const int error = errno ? errno : EIO;
        sharedDebugLog().WriteToLogFile(std::string("HID: cannot create the udev monitor: ") +
                                        std::strerror(error));
        return errnoResult(error);
    }
    int r = udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
    if (r >= 0) r = udev_monitor_enable_receiving(monitor.get());
    // libudev returns negative errno values, hence the negation below; on failure monitor_ stays
    // empty, so a later open tries again.
    if (r < 0) {
        sharedDebugLog().WriteToLogFile(std::string("HID: cannot start the udev monitor: ") +
                                        std::strerror(-r));
        return errnoResult(-r);
    }
    // The monitor runs before the listing, so that a device plugged in meanwhile is not missed;
    // one seen by both is listed once.
    monitor_ = std::move(monitor);
    monitorWatch_ = loop_.watchFd(udev_monitor_get_fd(monitor_.get()), [this] { onMonitorReadable(); });

    std::vector<std::shared_ptr<LinuxDevice>> found;
    UdevEnumeratePtr enumerate(udev_enumerate_new(udev_.get()));
    if (enumerate && udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") >= 0 &&
        udev_enumerate_scan_devices(enumerate.get()) >= 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
            UdevDevicePtr hidraw(udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
            // Nodes that vanish between the scan and this lookup are skipped.
            if (!hidraw) continue;
            if (auto device = addIfMatching(hidraw.get())) found.push_back(std::move(device));
        }
    } else {
        // A failed listing is only logged: open still succeeds with the monitor running, and later
        // arrivals are still found.
        sharedDebugLog().WriteToLogFile("HID: cannot list the hidraw devices");
    }

    // Devices already attached are announced once the loop runs, like later arrivals.
    loop_.post(
        [alive = std::weak_ptr<LinuxManager*>(self_), generation = generation_, found = std::move(found)] {
            // Checked before each device, since the matched callback of an earlier one may close
            // or destroy the manager.
            for (const auto& device : found) {
                // A callback may have closed or destroyed the manager.
                if (alive.expired()) return;
                // self_ holds this pointer; once the manager is destroyed the weak pointer expires
                // and the loop above stops.
                LinuxManager* manager = *alive.lock();
                // A changed generation means close ran, possibly followed by a new open that
                // announces its own devices.
                if (manager->generation_ != generation) return;
                // Devices unlisted before the loop ran, by a remove event or a hang-up, are not
                // announced.
                if (manager->isListed(device)) manager->reportMatched(device);
            }
        });
    return kSuccess;
}

void LinuxManager::close() {
    // Bumped first, so announcements queued by open and an event loop in progress both stop.
    ++generation_;
    if (monitorWatch_ != 0) {
        loop_.unwatchFd(monitorWatch_);
        monitorWatch_ = 0;
    }
    // With monitor_ empty, the loop in onMonitorReadable ends at its next test.
    monitor_.reset();
    std::map<std::string, std::shared_ptr<LinuxDevice>> listed;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock so stopWatching runs without holding mutex_. Devices dropped
        // here get stopWatching rather than markGone and raise no removed callback.
        listed.swap(devices_);
    }
    for (auto& [syspath, device] : listed) device->stopWatching();
}

// A snapshot: devices listed or unlisted afterwards do not change the returned vector.
std::vector<std::shared_ptr<Device>> LinuxManager::copyDevices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Device>> devices;
    devices.reserve(devices_.size());
    for (const auto& [syspath, device] : devices_) devices.push_back(device);
    return devices;
}

void LinuxManager::onMonitorReadable() {
    // Taken before any callback can run, because this object may be destroyed inside one.
    const std::weak_ptr<LinuxManager*> alive = self_;
    const std::uint64_t generation = generation_;
    while (monitor_) {
        // Drains every queued event; a null receive means the socket has nothing more for now.
        UdevDevicePtr event(udev_monitor_receive_device(monitor_.get()));
        if (!event) return;
        const char* action = udev_device_get_action(event.get());
        const char* syspath = udev_device_get_syspath(event.get());
        // Actions other than add and remove, and events without an action or path, are ignored.
        if (!action || !syspath) continue;
        if (std::strcmp(action, "add") == 0) {
            if (auto device = addIfMatching(event.get())) reportMatched(device);
        } else if (std::strcmp(action, "remove") == 0) {
            if (auto device = removeListed(syspath)) reportRemoved(device);
        }
        // A callback may have closed or destroyed the manager.
        if (alive.expired() || generation_ != generation) return;
    }
}

void LinuxManager::reportMatched(const std::shared_ptr<LinuxDevice>& device) {
    sharedDebugLog().WriteToLogFile("HID: matched " + describeForLog(device->info()));
    DeviceCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = matched_;
    }
    if (callback) callback(device);
}

// Same pattern as reportMatched, with the removed callback.
void LinuxManager::reportRemoved(const std::shared_ptr<LinuxDevice>& device) {
    sharedDebugLog().WriteToLogFile("HID: removed " + describeForLog(device->info()));
    DeviceCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = removed_;
    }
    if (callback) callback(device);
}

}  // namespace hid
