#pragma once
// The main window and the status tables the light benchmarks run their light objects against.
#include <cstdint>
#include <string_view>

#include "devices/MainWindowServices.h"
#include "devices/StatusLookSources.h"

class BenchMainUi final : public MainWindowServices {
public:
    std::int32_t nNumberOfDevices() const override { return 5; }
    bool bPowerModeSleep() const override { return false; }
    bool bDevicesMuted() const override { return false; }
};

// Two statuses that differ in every part of the look, so every update sends its reports.
class BenchTables final : public StatusLookSources, public StatusTableSource {
public:
    StatusLook statusLook(std::string_view status, int) const override {
        if (status == "Busy") {
            return {"Yes",     "color-red", "flash-value-high",     "brightness-value-full",
                    "Crystal", "50 %",      "ringmode-value-repeat"};
        }
        return {"Yes",  "color-green", "flash-value-low",        "brightness-value-dim",
                "Ding", "25 %",        "ringmode-value-playOnce"};
    }
    const StatusTableSource* tableSource(std::string_view) const override { return this; }
    const ManualLookSource* manualSource() const override { return nullptr; }
};
