#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/PowerMonitor.h"

// A power monitor whose sleep and wake are fired by the test. Fires nothing until observe() was
// called, as a real one would.
class FakePowerMonitor final : public PowerMonitor {
public:
    std::optional<std::string> observe(Handler onSleep, Handler onWake) override;
    std::optional<std::string> beginActivity(std::string_view reason) override;

    void fireSleep();
    void fireWake();

    // What the next calls answer (nothing: success).
    std::optional<std::string> observeProblem;
    std::optional<std::string> activityProblem;

    int observeCalls = 0;
    std::vector<std::string> activityReasons;

private:
    Handler onSleep_;
    Handler onWake_;
};
