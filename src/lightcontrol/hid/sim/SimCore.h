#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MainLoop.h"
#include "lightcontrol/hid/HidManager.h"
#include "lightcontrol/hid/sim/SimRecord.h"

namespace hid::sim {

class SimDevice;
struct SimManagerState;

// The shared state of the simulated lights, held by the backend, its managers and its devices.
struct SimCore {
    SimCore(MainLoop& loop, Clock& clk) : mainLoop(loop), clock(clk) {}

    struct Light {
        std::shared_ptr<SimDevice> device;
        std::uint32_t uniqueId = 0;
        int failSets = 0;
        Result failSetCode = kSuccess;
        int failGets = 0;
        Result failGetCode = kSuccess;
        Result openCode = kSuccess;  // not kSuccess: the node cannot be opened, every transfer fails
        std::uint64_t plugOrder = 0;
    };

    MainLoop& mainLoop;
    Clock& clock;
    mutable std::mutex mutex;
    std::map<std::string, Light> lights;
    std::vector<std::string> enumerationOrder;
    std::vector<std::weak_ptr<SimManagerState>> managers;
    std::vector<RecordedReport> reports;
    std::uint64_t nextLight = 1;
    int failCreates = 0;
    int failOpens = 0;
    Result failOpenCode = kSuccess;

    // Under mutex: the attached lights in enumeration order.
    std::vector<std::shared_ptr<SimDevice>> orderedLocked() const;
};

}  // namespace hid::sim
