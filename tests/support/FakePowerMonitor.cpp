/*
 * Records the observe and activity calls and answers them with the problem the test set. It keeps
 * the latest handlers so fireSleep and fireWake can call them.
 */
#include "support/FakePowerMonitor.h"

std::optional<std::string> FakePowerMonitor::observe(Handler onSleep, Handler onWake) {
    ++observeCalls;
    onSleep_ = std::move(onSleep);
    onWake_ = std::move(onWake);
    return observeProblem;
}

std::optional<std::string> FakePowerMonitor::beginActivity(std::string_view reason) {
    activityReasons.emplace_back(reason);
    return activityProblem;
}

void FakePowerMonitor::fireSleep() {
    if (onSleep_) onSleep_();
}

void FakePowerMonitor::fireWake() {
    if (onWake_) onWake_();
}
