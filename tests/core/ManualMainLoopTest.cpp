#include "core/ManualMainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

TEST(ManualMainLoop, RepeatingTimerFiresOncePerIntervalOfVirtualTime) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    int fired = 0;
    const auto id = loop.startTimer(5s, true, [&] { ++fired; });
    loop.advance(60s);
    EXPECT_EQ(fired, 12);
    loop.stopTimer(id);
    loop.advance(60s);
    EXPECT_EQ(fired, 12);
}

TEST(ManualMainLoop, RunSyncFromWorkerRunsOnLoopThreadAndReturnsItsEffect) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        loop.runSync([&] {
            ranOnMain = loop.isMainThread();
            value = 42;
        });
        done = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(value, 42);
}

TEST(ManualMainLoop, RunSyncOnLoopThreadRunsInline) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    bool ran = false;
    loop.runSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}
