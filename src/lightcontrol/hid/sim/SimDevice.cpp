/*
 * Carries out one simulated light's transfers against the shared simulation state. Each transfer
 * locks the weakly held core and checks that the light is still plugged with this very device
 * object. It then applies the light's open failure or its queued failure count, and records the
 * transfer with the clock's time. The input-report handler sits under its own mutex, apart from
 * the core, so delivering a report never takes the core's lock.
 */
#include "lightcontrol/hid/sim/SimDevice.h"

#include <algorithm>

#include "lightcontrol/hid/sim/SimCore.h"

namespace hid::sim {

SimDevice::SimDevice(std::weak_ptr<SimCore> core, std::string identity, std::uint32_t vendorId,
                     std::uint32_t productId, std::uint32_t primaryUsage)
    : core_(std::move(core)),
      identity_(std::move(identity)),
      vendorId_(vendorId),
      productId_(productId),
      primaryUsage_(primaryUsage) {}

// Gives kDeviceGone when the simulation no longer exists, when the identity is unplugged, or when
// the identity now maps to another device object (the pointer comparison). Otherwise it gives the
// light's open code.
Result SimDevice::openResult() const {
    const auto core = core_.lock();
    if (!core) return kDeviceGone;
    std::lock_guard guard(core->mutex);
    auto it = core->lights.find(identity_);
    if (it == core->lights.end() || it->second.device.get() != this) return kDeviceGone;
    return it->second.openCode;
}

// The checks go in a fixed order: a gone light comes before the open code, and the open code comes
// before injected failures, so a light that cannot be opened keeps its failSets count. Every call
// that still finds the core is recorded with the bytes as sent, whether it failed or not.
Result SimDevice::setReport(ReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) {
    const auto core = core_.lock();
    if (!core) return kDeviceGone;
    std::lock_guard guard(core->mutex);
    Result result = kSuccess;
    auto it = core->lights.find(identity_);
    if (it == core->lights.end() || it->second.device.get() != this) {
        result = kDeviceGone;
    } else if (it->second.openCode != kSuccess) {
        result = it->second.openCode;
    } else if (it->second.failSets > 0) {
        // Each failing call uses up one injected failure. Once the count reaches 0, later calls
        // succeed again.
        --it->second.failSets;
        result = it->second.failSetCode;
    }
    core->reports.push_back({identity_, type, reportId, std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                             result, core->clock.now()});
    return result;
}

// Checks in the same order as setReport. Only the feature report with ID 0 is answered, and every
// other read fails with EINVAL. The bytes recorded are the ones copied into the caller's buffer,
// so they are empty on failure; when the core is gone nothing is recorded and length is left as it
// was.
Result SimDevice::getReport(ReportType type, std::uint8_t reportId, std::span<std::uint8_t> buffer,
                            std::size_t& length) {
    const auto core = core_.lock();
    if (!core) return kDeviceGone;
    std::lock_guard guard(core->mutex);
    Result result = kSuccess;
    std::vector<std::uint8_t> answer;
    auto it = core->lights.find(identity_);
    if (it == core->lights.end() || it->second.device.get() != this) {
        result = kDeviceGone;
    } else if (it->second.openCode != kSuccess) {
        result = it->second.openCode;
    } else if (it->second.failGets > 0) {
        --it->second.failGets;
        result = it->second.failGetCode;
    } else if (type == ReportType::Feature && reportId == 0) {
        // The unique-ID feature report: the ID big-endian, then zero bytes (9 bytes in all).
        const std::uint32_t id = it->second.uniqueId;
        // Example: uniqueId 0x12345678 gives 12 34 56 78 followed by five zero bytes.
        answer = {static_cast<std::uint8_t>(id >> 24),
                  static_cast<std::uint8_t>(id >> 16),
                  static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id),
                  0,
                  0,
                  0,
                  0,
                  0};
        // length brings the caller's capacity in and carries the copied count out. The copy is cut
        // to the smallest of the answer, the buffer and length, so a 4-byte buffer gets only the
        // ID and length becomes 4.
        const std::size_t n = std::min({answer.size(), buffer.size(), length});
        std::copy_n(answer.begin(), n, buffer.begin());
        answer.resize(n);
        length = n;
    } else {
        result = errnoResult(22);  // EINVAL: the light has no such report
    }
    core->reports.push_back({identity_, type, reportId, std::move(answer), result, core->clock.now()});
    return result;
}

void SimDevice::setInputReportHandler(InputReportHandler handler) {
    std::lock_guard guard(handlerMutex_);
    handler_ = std::move(handler);
}

// Copies the handler under the lock and calls it after the lock is released, so a handler that
// calls setInputReportHandler does not lock handlerMutex_ a second time.
void SimDevice::deliverInputReport(std::span<const std::uint8_t> report) {
    InputReportHandler handler;
    {
        std::lock_guard guard(handlerMutex_);
        handler = handler_;
    }
    if (handler) handler(report);
}

}  // namespace hid::sim
