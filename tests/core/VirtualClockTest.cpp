#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ClockWakeup.h"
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

// A sleep another thread may cut short, on virtual and on real time: a wake-up during the sleep
// or before it ends it at once without moving the time; otherwise it lasts to its deadline.
TEST(ClockWakeup, CutsASleepShortOnEitherClock) {
    VirtualClock stepped(VirtualClock::Mode::Stepped);
    RealClock real;
    for (Clock* clock : {static_cast<Clock*>(&stepped), static_cast<Clock*>(&real)}) {
        ClockWakeup wake;
        const Clock::Duration start = clock->now();
        std::atomic<int> reached{-1};
        std::thread sleeper([&] { reached = clock->sleepUntil(start + 1h, wake) ? 1 : 0; });
        if (clock == &stepped) {
            ASSERT_TRUE(stepped.waitForSleepBegun(1h));
        }
        wake.raise();
        sleeper.join();
        EXPECT_EQ(reached, 0);
        EXPECT_FALSE(clock->sleepUntil(start + 1h, wake)) << "a raised wake-up lets no sleep begin";
        wake.reset();
        EXPECT_TRUE(clock->sleepUntil(start, wake)) << "a deadline already passed";
    }
    EXPECT_EQ(stepped.now(), 0s);
    EXPECT_EQ(stepped.sleeps().size(), 2u);

    // Instant time jumps to the deadline.
    VirtualClock instant;
    ClockWakeup wake;
    EXPECT_TRUE(instant.sleepUntil(2s, wake));
    EXPECT_EQ(instant.now(), 2s);
}
