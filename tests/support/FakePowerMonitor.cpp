#include "support/FakePowerMonitor.h"

bool FakePowerMonitor::observe(Handler onSleep, Handler onWake) {
    ++observeCalls;
    onSleep_ = std::move(onSleep);
    onWake_ = std::move(onWake);
    return observeAnswer;
}

bool FakePowerMonitor::beginActivity(std::string_view reason) {
    activityReasons.emplace_back(reason);
    return activityAnswer;
}

void FakePowerMonitor::fireSleep() {
    if (onSleep_) onSleep_();
}

void FakePowerMonitor::fireWake() {
    if (onWake_) onWake_();
}
