#pragma once
#include <string>
#include <vector>

#include "core/PowerMonitor.h"

// A power monitor whose sleep and wake are fired by the test. Fires nothing until observe() was
// called, as a real one would.
class FakePowerMonitor final : public PowerMonitor {
public:
    bool observe(Handler onSleep, Handler onWake) override;
    bool beginActivity(std::string_view reason) override;

    void fireSleep();
    void fireWake();

    // What the next calls answer.
    bool observeAnswer = true;
    bool activityAnswer = true;

    int observeCalls = 0;
    std::vector<std::string> activityReasons;

private:
    Handler onSleep_;
    Handler onWake_;
};
