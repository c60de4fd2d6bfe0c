/*
 * Every step's outcome funnels through runStep, which turns a problem text or an exception into
 * one report line and records the step's name in failed_, in the order the steps failed.
 */
#include "core/GuardedSteps.h"

#include <exception>

#include "core/DebugLog.h"

GuardedSteps::GuardedSteps(std::string sequence, Sink sink)
    : sequence_(std::move(sequence)), sink_(std::move(sink)) {}

bool GuardedSteps::runStep(std::string_view step, const std::function<std::optional<std::string>()>& fn) {
    std::string reason;
    try {
        std::optional<std::string> problem = fn();
        if (!problem) return true;
        reason = std::move(*problem);
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown exception";
    }
    failed_.emplace_back(step);
    std::string line = sequence_ + ": " + std::string(step) + " failed";
    // An empty problem, as from a false answer, leaves a bare line such as "quit: save settings
    // failed".
    if (!reason.empty()) line += ": " + reason;
    report(line);
    return false;
}

void GuardedSteps::report(std::string_view line) {
    if (sink_) {
        sink_(line);
    } else {
        sharedDebugLog().WriteToLogFile(line);
    }
}
