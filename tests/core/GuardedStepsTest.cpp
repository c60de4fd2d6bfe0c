#include "core/GuardedSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

struct FailureCase {
    const char* name;
    std::function<bool()> step;
    const char* line;
};

TEST(GuardedStepsTest, EveryKindOfFailureIsReportedAndTheNextStepStillRuns) {
    const std::vector<FailureCase> cases = {
        {"answers false", [] { return false; }, "Launch: middle failed"},
        {"throws a standard exception",
         []() -> bool { throw std::runtime_error("no resource folder"); },
         "Launch: middle failed: no resource folder"},
        {"throws something else", []() -> bool { throw 7; }, "Launch: middle failed: unknown exception"},
    };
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
        EXPECT_THAT(lines, ElementsAre(c.line));
        EXPECT_THAT(steps.failedSteps(), ElementsAre("middle"));
    }
}

TEST(GuardedStepsTest, SucceedingStepsLeaveNoLine) {
    std::vector<std::string> lines;
    GuardedSteps steps("Quit", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(steps.run("void step", [] {}));
    EXPECT_TRUE(steps.run("flag step", [] { return true; }));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(steps.failedSteps().empty());
}

}  // namespace
