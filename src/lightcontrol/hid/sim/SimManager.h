#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "lightcontrol/hid/HidManager.h"

namespace hid::sim {

struct SimCore;

// What the backend's plug and unplug notices need of a manager; outlives nothing it points to.
struct SimManagerState {
    std::mutex mutex;
    std::vector<MatchRule> rules;
    Manager::DeviceCallback matched;
    Manager::DeviceCallback removed;
    bool open = false;

    bool matches(const Device& device);
};

// A manager over the simulated lights; callbacks run on the main loop.
class SimManager final : public Manager {
public:
    explicit SimManager(std::shared_ptr<SimCore> core);
    ~SimManager() override;

    void setMatching(std::vector<MatchRule> rules) override;
    void setMatchedCallback(DeviceCallback callback) override;
    void setRemovedCallback(DeviceCallback callback) override;
    Result open() override;
    void close() override;
    std::vector<std::shared_ptr<Device>> copyDevices() const override;

    // Queues the matched or removed callback for one device on the main loop.
    static void notify(const std::shared_ptr<SimCore>& core, const std::weak_ptr<SimManagerState>& state,
                       const std::shared_ptr<Device>& device, bool arrived);

private:
    const std::shared_ptr<SimCore> core_;
    const std::shared_ptr<SimManagerState> state_;
};

}  // namespace hid::sim
