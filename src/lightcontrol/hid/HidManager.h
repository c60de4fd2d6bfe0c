#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lightcontrol/hid/HidDevice.h"

namespace hid {

// A device is matched when its vendor ID, product ID and primary usage equal one rule's.
struct MatchRule {
    std::uint32_t vendorId;
    std::uint32_t productId;
    std::uint32_t primaryUsage;
    bool operator==(const MatchRule&) const = default;
};

// Finds matching devices and reports arrivals and removals on the main loop.
class Manager {
public:
    using DeviceCallback = std::function<void(const std::shared_ptr<Device>& device)>;

    virtual ~Manager() = default;

    virtual void setMatching(std::vector<MatchRule> rules) = 0;
    // Empty callbacks are allowed and remove the previous one.
    virtual void setMatchedCallback(DeviceCallback callback) = 0;
    virtual void setRemovedCallback(DeviceCallback callback) = 0;

    // Starts watching. Once the main loop runs after open, every matching device already attached
    // is reported to the matched callback once, as on later arrivals.
    [[nodiscard]] virtual Result open() = 0;
    // Stops watching and reporting; devices already handed out fail from then on or keep working
    // until unplugged, as the backend allows.
    virtual void close() = 0;

    // The matching devices attached now, in a stable order (by identity).
    virtual std::vector<std::shared_ptr<Device>> copyDevices() const = 0;
};

// Makes managers: the Linux backend (libudev + hidraw) or the simulated lights of the tests.
class Backend {
public:
    virtual ~Backend() = default;
    // A new manager whose callbacks run on the main loop the backend was made with, or null when
    // none can be made.
    virtual std::unique_ptr<Manager> createManager() = 0;
};

}  // namespace hid
