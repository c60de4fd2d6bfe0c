/*
 * A simulated HID backend for tests: SimBackend drives a SimCore that it shares with each
 * SimManager and SimDevice it creates. plug and unplug change core_->lights under core_->mutex,
 * then notify each live manager whose rules match the device, after that lock is released. The
 * fail setters store counts and codes in the core; recorded reports collect in core_->reports and
 * are read back per light or decoded into a LightShow.
 */
#include "lightcontrol/hid/sim/SimBackend.h"

#include <algorithm>
#include <cstdio>

#include "lightcontrol/hid/sim/SimCore.h"
#include "lightcontrol/hid/sim/SimDevice.h"
#include "lightcontrol/hid/sim/SimManager.h"

namespace hid::sim {

// The caller holds core_->mutex. Identities in enumerationOrder come first in that order, skipping
// unplugged ones, then the rest by plug order; e.g. a, b, c plugged in turn with order {c, x} give
// c, a, b.
std::vector<std::shared_ptr<SimDevice>> SimCore::orderedLocked() const {
    std::vector<const Light*> rest;
    for (const auto& [identity, light] : lights) rest.push_back(&light);
    std::sort(rest.begin(), rest.end(),
              [](const Light* a, const Light* b) { return a->plugOrder < b->plugOrder; });
    std::vector<std::shared_ptr<SimDevice>> out;
    for (const std::string& identity : enumerationOrder) {
        auto it = lights.find(identity);
        if (it == lights.end()) continue;
        out.push_back(it->second.device);
        // Taken out of the rest so a light placed by enumerationOrder is not listed again at the
        // end.
        rest.erase(std::remove(rest.begin(), rest.end(), &it->second), rest.end());
    }
    for (const Light* light : rest) out.push_back(light->device);
    return out;
}

SimBackend::SimBackend(MainLoop& mainLoop, Clock& clock)
    : core_(std::make_shared<SimCore>(mainLoop, clock)) {}

SimBackend::~SimBackend() = default;

std::unique_ptr<Manager> SimBackend::createManager() {
    {
        std::lock_guard guard(core_->mutex);
        // Each call while the count is positive fails and uses up one; e.g. failCreateManager(2)
        // makes the next two calls return null.
        if (core_->failCreates > 0) {
            --core_->failCreates;
            return nullptr;
        }
    }
    return std::make_unique<SimManager>(core_);
}

std::string SimBackend::plug(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t primaryUsage,
                             std::uint32_t uniqueId) {
    std::shared_ptr<SimDevice> device;
    std::vector<std::shared_ptr<SimManagerState>> managers;
    {
        std::lock_guard guard(core_->mutex);
        // The counter only grows, so a light unplugged and plugged again gets a new identity such
        // as "sim/light-0001".
        const std::uint64_t n = core_->nextLight++;
        char identity[48];
        std::snprintf(identity, sizeof identity, "sim/light-%04llu", static_cast<unsigned long long>(n));
        device = std::make_shared<SimDevice>(core_, identity, vendorId, productId, primaryUsage);
        SimCore::Light& light = core_->lights[identity];
        light.device = device;
        light.uniqueId = uniqueId;
        light.plugOrder = n;
        // Managers whose state has expired are skipped; the rest are matched and notified only
        // after the core lock is released.
        for (const auto& w : core_->managers) {
            if (auto s = w.lock()) managers.push_back(s);
        }
    }
    for (const auto& s : managers) {
        if (s->matches(*device)) SimManager::notify(core_, s, device, true);
    }
    return device->identity();
}

std::string SimBackend::plugType(DeviceTypeCode type, std::uint32_t uniqueId) {
    DeviceTypeCode rowType = type;
    // Types 22 to 24 are plugged as the table rows of types 13, 15 and 16, with the unique ID
    // raised above kRetypeUniqueIdThreshold; e.g. plugType(23, 0) uses the type 15 row and
    // threshold + 1.
    if (type >= 22 && type <= 24) {
        rowType = type == 22 ? 13 : type == 23 ? 15 : 16;
        if (uniqueId <= kRetypeUniqueIdThreshold) uniqueId = kRetypeUniqueIdThreshold + 1;
    }
    for (const DeviceTypeRow& row : kDeviceTypeTable) {
        if (row.type == rowType) return plug(row.vendorId, row.productId, row.primaryUsage, uniqueId);
    }
    // An empty identity means no table row has that type and nothing was plugged.
    return {};
}

void SimBackend::unplug(const std::string& identity) {
    std::shared_ptr<SimDevice> device;
    std::vector<std::shared_ptr<SimManagerState>> managers;
    {
        std::lock_guard guard(core_->mutex);
        auto it = core_->lights.find(identity);
        // Unknown identities are ignored without notifying anyone.
        if (it == core_->lights.end()) return;
        // The local pointer keeps the device alive for the notifications after it leaves the map.
        device = it->second.device;
        core_->lights.erase(it);
        for (const auto& w : core_->managers) {
            if (auto s = w.lock()) managers.push_back(s);
        }
    }
    for (const auto& s : managers) {
        if (s->matches(*device)) SimManager::notify(core_, s, device, false);
    }
}

void SimBackend::setEnumerationOrder(std::vector<std::string> identities) {
    std::lock_guard guard(core_->mutex);
    // May name identities not plugged yet; orderedLocked skips them until they exist.
    core_->enumerationOrder = std::move(identities);
}

void SimBackend::setUniqueId(const std::string& identity, std::uint32_t uniqueId) {
    std::lock_guard guard(core_->mutex);
    if (auto it = core_->lights.find(identity); it != core_->lights.end()) {
        it->second.uniqueId = uniqueId;
    }
}

std::vector<std::string> SimBackend::pluggedLights() const {
    std::lock_guard guard(core_->mutex);
    std::vector<std::string> out;
    for (const auto& device : core_->orderedLocked()) out.push_back(device->identity());
    return out;
}

void SimBackend::failCreateManager(int times) {
    std::lock_guard guard(core_->mutex);
    // Replaces any remaining count rather than adding to it.
    core_->failCreates = times;
}

void SimBackend::failOpen(int times, Result code) {
    std::lock_guard guard(core_->mutex);
    core_->failOpens = times;
    core_->failOpenCode = code;
}

void SimBackend::failSetReport(const std::string& identity, int times, Result code) {
    std::lock_guard guard(core_->mutex);
    if (auto it = core_->lights.find(identity); it != core_->lights.end()) {
        it->second.failSets = times;
        it->second.failSetCode = code;
    }
}

void SimBackend::failDeviceOpen(const std::string& identity, Result code) {
    std::lock_guard guard(core_->mutex);
    if (auto it = core_->lights.find(identity); it != core_->lights.end()) it->second.openCode = code;
}

void SimBackend::failGetReport(const std::string& identity, int times, Result code) {
    std::lock_guard guard(core_->mutex);
    if (auto it = core_->lights.find(identity); it != core_->lights.end()) {
        it->second.failGets = times;
        it->second.failGetCode = code;
    }
}

void SimBackend::injectInputReport(const std::string& identity, std::vector<std::uint8_t> bytes) {
    std::weak_ptr<SimDevice> device;
    {
        std::lock_guard guard(core_->mutex);
        auto it = core_->lights.find(identity);
        if (it == core_->lights.end()) return;
        device = it->second.device;
    }
    // Delivered later on the main loop; the weak pointer means a light released by then receives
    // nothing.
    core_->mainLoop.post([device, bytes = std::move(bytes)] {
        if (auto d = device.lock()) d->deliverInputReport(bytes);
    });
}

std::vector<RecordedReport> SimBackend::reports() const {
    std::lock_guard guard(core_->mutex);
    // Returns a copy, so later reports do not change it.
    return core_->reports;
}

std::vector<RecordedReport> SimBackend::reportsTo(const std::string& identity) const {
    std::lock_guard guard(core_->mutex);
    std::vector<RecordedReport> out;
    for (const auto& r : core_->reports) {
        if (r.device == identity) out.push_back(r);
    }
    return out;
}

std::vector<RecordedReport> SimBackend::outputsTo(const std::string& identity) const {
    std::vector<RecordedReport> out = reportsTo(identity);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const RecordedReport& r) { return r.type != ReportType::Output; }),
              out.end());
    return out;
}

void SimBackend::clearReports() {
    std::lock_guard guard(core_->mutex);
    core_->reports.clear();
}

// Passes every report to the light; DecodeLightShow itself skips input, feature and failed ones.
LightShow SimBackend::show(const std::string& identity) const { return DecodeLightShow(reportsTo(identity)); }

std::size_t SimBackend::liveManagers() const {
    std::lock_guard guard(core_->mutex);
    // Counts managers whose state still exists, open or not.
    return static_cast<std::size_t>(
        std::count_if(core_->managers.begin(), core_->managers.end(),
                      [](const std::weak_ptr<SimManagerState>& w) { return !w.expired(); }));
}

std::size_t SimBackend::openManagers() const {
    std::vector<std::shared_ptr<SimManagerState>> managers;
    {
        std::lock_guard guard(core_->mutex);
        for (const auto& w : core_->managers) {
            if (auto s = w.lock()) managers.push_back(s);
        }
    }
    // Each state's mutex is taken only after the core lock is released, so this never holds both.
    return static_cast<std::size_t>(std::count_if(managers.begin(), managers.end(), [](const auto& s) {
        std::lock_guard guard(s->mutex);
        return s->open;
    }));
}

}  // namespace hid::sim
