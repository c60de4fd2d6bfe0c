// The guard of a call that must come back: past its bound the test fails with the guard's text
// and the program ends, instead of waiting for CTest's time-out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "support/HangGuard.h"

namespace {

TEST(HangGuardDeathTest, ACallThatNeverComesBackFailsWithItsTextAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The guarded wait never ends, so any bound shows the guard at work.
    EXPECT_EXIT(
        {
            const HangGuard guard("the stop ends the wait", std::chrono::milliseconds(100));
            for (;;) ::pause();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "the stop ends the wait: still not done after 100 ms");
}

}  // namespace
