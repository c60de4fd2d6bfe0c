#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "lightcontrol/hid/HidResult.h"

namespace hid {

enum class ReportType { Input, Output, Feature };

// One attached HID device. Shared between the manager's listing and any thread that sends to it,
// so it stays valid (failing its transfers once unplugged) while anyone holds it.
class Device {
public:
    using InputReportHandler = std::function<void(std::span<const std::uint8_t> report)>;

    virtual ~Device() = default;

    // A stable identity for the device while it stays plugged in (its sysfs path on Linux).
    virtual std::string identity() const = 0;
    virtual std::uint32_t vendorId() const = 0;
    virtual std::uint32_t productId() const = 0;
    virtual std::uint32_t primaryUsage() const = 0;
    // Whether the device could be opened for transfers: kSuccess, or why not.
    virtual Result openResult() const = 0;

    // Sends one report. bytes excludes the report ID, which is sent in front of them when non-zero.
    [[nodiscard]] virtual Result setReport(ReportType type, std::uint8_t reportId,
                                           std::span<const std::uint8_t> bytes) = 0;
    // Reads one report into buffer; length says how many bytes arrived.
    [[nodiscard]] virtual Result getReport(ReportType type, std::uint8_t reportId,
                                           std::span<std::uint8_t> buffer, std::size_t& length) = 0;
    // Delivers every input report of the device on the main loop; an empty handler stops delivery.
    virtual void setInputReportHandler(InputReportHandler handler) = 0;
};

}  // namespace hid
