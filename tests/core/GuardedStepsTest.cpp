/*
 * Checks GuardedSteps, which runs named steps one after another under a label. It reports each
 * failure as one line through a callback, remembers the names of failed steps, and keeps going
 * after any failure. A step may return nothing, a bool or an optional problem text, and it may
 * throw. The tests record both the reported lines and the order in which step bodies ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GuardedSteps.h"

using ::testing::ElementsAre;

namespace {

// Here name labels the trace, step is the failing body, and line is the exact report expected for
// it.
struct FailureCase {
    const char* name;
    std::function<std::optional<std::string>()> step;
    const char* line;
};

TEST(GuardedStepsTest, EveryKindOfFailureIsReportedAndTheNextStepStillRuns) {
    // The report has the form "label: step failed: reason". A thrown object that is not a standard
    // exception gets the reason "unknown exception".
    const std::vector<FailureCase> cases = {
        {"answers a problem", [] { return std::optional<std::string>("no system bus"); },
         "Launch: middle failed: no system bus"},
        {"throws a standard exception",
         []() -> std::optional<std::string> { throw std::runtime_error("no resource folder"); },
         "Launch: middle failed: no resource folder"},
        {"throws something else", []() -> std::optional<std::string> { throw 7; },
         "Launch: middle failed: unknown exception"},
    };
    // A fresh GuardedSteps is built for each case, so failedSteps holds only this case's failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        std::vector<std::string> ran;
        GuardedSteps steps("Launch", [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_TRUE(steps.run("first", [&] { ran.push_back("first"); }));
        EXPECT_FALSE(steps.run("middle", [&] {
            ran.push_back("middle");
            return c.step();
        }));
        EXPECT_TRUE(steps.run("last", [&] { ran.push_back("last"); }));
        EXPECT_THAT(ran, ElementsAre("first", "middle", "last"));
        // Only the failure produces a line, and successful steps report nothing.
        EXPECT_THAT(lines, ElementsAre(c.line));
        EXPECT_THAT(steps.failedSteps(), ElementsAre("middle"));
    }
}

TEST(GuardedStepsTest, EachKindOfStepAnswersItsSuccess) {
    std::vector<std::string> lines;
    GuardedSteps steps("Quit", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(steps.run("void step", [] {}));
    EXPECT_TRUE(steps.run("flag step", [] { return true; }));
    // An empty optional means there was no problem, so this counts as success.
    EXPECT_TRUE(steps.run("problem step", [] { return std::optional<std::string>(); }));
    // A plain false is a failure too, reported without a reason.
    EXPECT_FALSE(steps.run("flag step", [] { return false; }));
    // Without a reason, the ": reason" tail is left off.
    EXPECT_THAT(lines, ElementsAre("Quit: flag step failed"));
}

}  // namespace
