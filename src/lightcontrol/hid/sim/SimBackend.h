#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MainLoop.h"
#include "lightcontrol/DeviceTypeCode.h"
#include "lightcontrol/hid/HidManager.h"
#include "lightcontrol/hid/HidResult.h"
#include "lightcontrol/hid/sim/LightShow.h"
#include "lightcontrol/hid/sim/SimRecord.h"

namespace hid::sim {

struct SimCore;

// Simulated lights for tests and benchmarks: plug and unplug lights of any row of the match
// table, choose the enumeration order, answer the unique-ID feature report, inject failures and
// input reports, and record every report with the clock's time. Callbacks and input reports are
// delivered on the main loop, as the real backend does. Thread-safe. The main loop and clock
// must outlive the backend and every device it handed out.
class SimBackend final : public Backend {
public:
    SimBackend(MainLoop& mainLoop, Clock& clock);
    ~SimBackend() override;

    std::unique_ptr<Manager> createManager() override;

    // Plugs in a light and returns its identity (new for every plug). Lights are enumerated in
    // plug order unless setEnumerationOrder says otherwise.
    std::string plug(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t primaryUsage,
                     std::uint32_t uniqueId = 0);
    // Plugs in a light that discovery types as `type`: the first table row of that type, or for
    // 22, 23 and 24 the row of 13, 15 and 16 with a unique ID above the retyping threshold.
    std::string plugType(DeviceTypeCode type, std::uint32_t uniqueId = 0);
    void unplug(const std::string& identity);
    // Identities listed first, in this order; lights not named follow in plug order.
    void setEnumerationOrder(std::vector<std::string> identities);
    void setUniqueId(const std::string& identity, std::uint32_t uniqueId);
    std::vector<std::string> pluggedLights() const;

    // Failure injection: the next `times` calls fail with `code`.
    void failCreateManager(int times);
    void failOpen(int times, Result code = errnoResult(5));
    void failSetReport(const std::string& identity, int times, Result code = errnoResult(5));
    void failGetReport(const std::string& identity, int times, Result code = errnoResult(5));
    // The light's node cannot be opened (code, by default permission denied): it says so and
    // every transfer to it fails with that code, until a new plug.
    void failDeviceOpen(const std::string& identity, Result code = errnoResult(13));

    // Delivers an input report from the light on the main loop.
    void injectInputReport(const std::string& identity, std::vector<std::uint8_t> bytes);

    std::vector<RecordedReport> reports() const;
    std::vector<RecordedReport> reportsTo(const std::string& identity) const;
    // Output reports only (what the lights were sent).
    std::vector<RecordedReport> outputsTo(const std::string& identity) const;
    void clearReports();
    // What the light shows after every report it accepted.
    LightShow show(const std::string& identity) const;

    // Managers created and not yet destroyed, and how many are open.
    std::size_t liveManagers() const;
    std::size_t openManagers() const;

private:
    std::shared_ptr<SimCore> core_;
};

}  // namespace hid::sim
