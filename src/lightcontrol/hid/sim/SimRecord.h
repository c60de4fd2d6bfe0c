#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "lightcontrol/hid/HidDevice.h"

namespace hid::sim {

// One report as the simulated light saw it: outputs as sent, feature reads as answered.
struct RecordedReport {
    std::string device;  // the light's identity
    ReportType type = ReportType::Output;
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> bytes;  // without the report ID
    Result result = kSuccess;
    Clock::Duration time{0};  // the clock's time when the report arrived
};

}  // namespace hid::sim
