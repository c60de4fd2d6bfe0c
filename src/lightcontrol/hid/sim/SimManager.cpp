/*
 * Runs a manager over the simulated lights. Each manager keeps its rules, callbacks and open flag
 * in a SimManagerState, which the core holds only weakly, so notices that reach a destroyed
 * manager are dropped. Matched and removed callbacks are never called directly: notify posts them
 * to the main loop, and they run only if the manager still exists and is open at that moment. The
 * core's mutex and the state's mutex are taken one after the other and never nested here.
 */
#include "lightcontrol/hid/sim/SimManager.h"

#include <algorithm>

#include "lightcontrol/hid/sim/SimCore.h"
#include "lightcontrol/hid/sim/SimDevice.h"

namespace hid::sim {

// A device matches only when one rule equals its vendor ID, product ID and primary usage, all
// three. With no rules, nothing matches.
bool SimManagerState::matches(const Device& device) {
    std::lock_guard guard(mutex);
    const MatchRule rule{device.vendorId(), device.productId(), device.primaryUsage()};
    return std::find(rules.begin(), rules.end(), rule) != rules.end();
}

SimManager::SimManager(std::shared_ptr<SimCore> core)
    : core_(std::move(core)), state_(std::make_shared<SimManagerState>()) {
    std::lock_guard guard(core_->mutex);
    core_->managers.push_back(state_);
}

// Closes first. It then removes this manager's entry from the core's list, sweeping out the
// entries of managers already gone in the same pass.
SimManager::~SimManager() {
    close();
    std::lock_guard guard(core_->mutex);
    auto& managers = core_->managers;
    managers.erase(std::remove_if(managers.begin(), managers.end(),
                                  [this](const std::weak_ptr<SimManagerState>& w) {
                                      const auto s = w.lock();
                                      return !s || s == state_;
                                  }),
                   managers.end());
}

void SimManager::setMatching(std::vector<MatchRule> rules) {
    std::lock_guard guard(state_->mutex);
    state_->rules = std::move(rules);
}

void SimManager::setMatchedCallback(DeviceCallback callback) {
    std::lock_guard guard(state_->mutex);
    state_->matched = std::move(callback);
}

void SimManager::setRemovedCallback(DeviceCallback callback) {
    std::lock_guard guard(state_->mutex);
    state_->removed = std::move(callback);
}

// An injected open failure is used up and returned before any state changes, so the manager stays
// closed. Opening a manager that is already open succeeds without a second round of matched
// notices. Otherwise each attached light that matches gets a matched notice, queued in enumeration
// order; none of them runs inside open.
Result SimManager::open() {
    std::vector<std::shared_ptr<SimDevice>> attached;
    {
        std::lock_guard guard(core_->mutex);
        if (core_->failOpens > 0) {
            --core_->failOpens;
            return core_->failOpenCode;
        }
        attached = core_->orderedLocked();
    }
    {
        std::lock_guard guard(state_->mutex);
        if (state_->open) return kSuccess;
        state_->open = true;
    }
    // Like the real manager: each light already attached is reported once the loop runs.
    for (const auto& device : attached) {
        if (state_->matches(*device)) notify(core_, state_, device, true);
    }
    return kSuccess;
}

// Only clears the flag. Notices already queued are dropped when they run, and a later open sends
// matched notices again.
void SimManager::close() {
    std::lock_guard guard(state_->mutex);
    state_->open = false;
}

// Unlike open, this lists matching lights whether the manager is open or not, and calls no
// callbacks.
std::vector<std::shared_ptr<Device>> SimManager::copyDevices() const {
    std::vector<std::shared_ptr<SimDevice>> attached;
    {
        std::lock_guard guard(core_->mutex);
        attached = core_->orderedLocked();
    }
    std::vector<std::shared_ptr<Device>> out;
    for (const auto& device : attached) {
        if (state_->matches(*device)) out.push_back(device);
    }
    return out;
}

// The task holds the state weakly and picks the callback when it runs, not when it is queued, so a
// callback replaced in between is the one called. The callback runs outside the state's mutex, so
// it may call setMatching or close on the same manager.
void SimManager::notify(const std::shared_ptr<SimCore>& core, const std::weak_ptr<SimManagerState>& state,
                        const std::shared_ptr<Device>& device, bool arrived) {
    core->mainLoop.post([state, device, arrived] {
        const auto s = state.lock();
        if (!s) return;
        DeviceCallback callback;
        {
            std::lock_guard guard(s->mutex);
            if (!s->open) return;
            callback = arrived ? s->matched : s->removed;
        }
        if (callback) callback(device);
    });
}

}  // namespace hid::sim
