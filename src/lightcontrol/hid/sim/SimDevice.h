/*
 * Declares the simulated light that the backend hands out as a Device. Its identity and IDs are
 * fixed at creation. Transfers look up the light's live state through a weak pointer to the shared
 * core, so a device that outlives the simulation reports itself gone instead of touching state
 * that no longer exists.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "lightcontrol/hid/HidDevice.h"

namespace hid::sim {

struct SimCore;

// One simulated light. Once unplugged, every transfer fails with kDeviceGone.
class SimDevice final : public Device, public std::enable_shared_from_this<SimDevice> {
public:
    SimDevice(std::weak_ptr<SimCore> core, std::string identity, std::uint32_t vendorId,
              std::uint32_t productId, std::uint32_t primaryUsage);

    std::string identity() const override { return identity_; }
    std::uint32_t vendorId() const override { return vendorId_; }
    std::uint32_t productId() const override { return productId_; }
    std::uint32_t primaryUsage() const override { return primaryUsage_; }
    Result openResult() const override;

    Result setReport(ReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) override;
    Result getReport(ReportType type, std::uint8_t reportId, std::span<std::uint8_t> buffer,
                     std::size_t& length) override;
    void setInputReportHandler(InputReportHandler handler) override;

    // Calls the input-report handler (on the main loop, by the backend).
    void deliverInputReport(std::span<const std::uint8_t> report);

private:
    // Weak so that devices held by callers do not keep the simulation alive; each transfer locks
    // it first.
    const std::weak_ptr<SimCore> core_;
    const std::string identity_;
    const std::uint32_t vendorId_;
    const std::uint32_t productId_;
    const std::uint32_t primaryUsage_;
    // Guards only handler_, separate from the core's mutex, so setting or calling the handler
    // never waits on a transfer.
    std::mutex handlerMutex_;
    InputReportHandler handler_;
};

}  // namespace hid::sim
