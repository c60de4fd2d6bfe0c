#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/VirtualClock.h"

using namespace std::chrono_literals;

TEST(VirtualClock, InstantSleepAdvancesTimeAndIsRecorded) {
    VirtualClock clock;
    clock.sleepFor(1500ms);
    clock.sleepFor(-5ms);  // a negative pause is no pause
    std::thread([&] { clock.sleepFor(10ms); }).join();
    EXPECT_EQ(clock.now(), 1510ms);
    const auto sleeps = clock.sleeps();
    ASSERT_EQ(sleeps.size(), 3u);
    EXPECT_EQ(sleeps[0].length, 1500ms);
    EXPECT_EQ(sleeps[0].thread, std::this_thread::get_id());
    EXPECT_EQ(sleeps[1].length, 0ms);
    EXPECT_EQ(sleeps[2].start, 1500ms);
    EXPECT_NE(sleeps[2].thread, std::this_thread::get_id());
}

TEST(VirtualClock, SteppedSleepEndsOnlyWhenTimeHasPassedItsEnd) {
    VirtualClock clock(VirtualClock::Mode::Stepped);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleepFor(3s);
        woke = true;
    });
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(2s);
    EXPECT_EQ(clock.sleepersNow(), 1u);
    EXPECT_FALSE(woke.load());
    clock.advance(1s);
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(clock.now(), 3s);

    // releaseAll lets a test end with a thread still mid-pause.
    std::thread stuck([&] { clock.sleepFor(1h); });
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.releaseAll();
    stuck.join();
    EXPECT_EQ(clock.now(), 3s);
}
