/*
 * Checks ManualMainLoop, a main loop driven by hand against a VirtualClock. advance moves virtual
 * time and fires due timers, while runPending and runUntil pump posted work and descriptor
 * watches. runSync hands work from another thread to the loop thread and waits for it. The last
 * test shows RecordingAlerts routing display calls from a worker through the loop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/ManualMainLoop.h"
#include "support/RecordingAlerts.h"

using namespace std::chrono_literals;

TEST(ManualMainLoop, RepeatingTimerFiresOncePerIntervalOfVirtualTime) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    int fired = 0;
    const auto id = loop.startTimer(5s, true, [&] { ++fired; });
    loop.advance(60s);
    // A 60 second advance at a 5 second interval gives 60 / 5 = 12 firings.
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
    // runUntil pumps on this thread. The worker's runSync returns only after the task has run
    // here, so done becomes true only after value is set.
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(value, 42);
}

TEST(ManualMainLoop, RunSyncOnLoopThreadRunsInline) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    bool ran = false;
    // No pumping happens before the check, so the task must have run during the runSync call
    // itself.
    loop.runSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ManualMainLoop, TimersFireInDueOrderAndSingleShotsOnce) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    std::vector<std::string> order;
    loop.startTimer(3s, false, [&] { order.push_back("once@3"); });
    // The id is declared first so that the lambda can capture it by reference and use it once
    // startTimer has assigned it.
    MainLoop::TimerId repeating = 0;
    repeating = loop.startTimer(2s, true, [&] {
        order.push_back("every2@" + std::to_string(clock.now() / 1s));
        if (clock.now() >= 6s) loop.stopTimer(repeating);  // a timer may stop itself
    });
    // Work posted by a timer runs before the next timer is due.
    loop.startTimer(5s, false, [&] { loop.post([&] { order.push_back("posted@5"); }); });
    // Due times fall at 2, 3, 4, 5 and 6. The work posted at 5 runs before the repeating timer at
    // 6, and at 6 that timer stops itself. Nothing is due afterwards, yet the clock still reaches
    // 10.
    loop.advance(10s);
    const std::vector<std::string> expected{"every2@2", "once@3", "every2@4", "posted@5", "every2@6"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(loop.activeTimers(), 0u);
    EXPECT_EQ(clock.now(), 10s);
}

TEST(ManualMainLoop, FdWatchRunsWhileReadableAndCanRemoveItself) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    MainLoop::WatchId id = 0;
    id = loop.watchFd(fds[0], [&] {
        char c = 0;
        if (::read(fds[0], &c, 1) == 1) got += c;
        if (c == '!') loop.unwatchFd(id);
    });
    // The pipe is still empty, so nothing is ready and runPending reports 0.
    EXPECT_EQ(loop.runPending(), 0u);
    ASSERT_EQ(::write(fds[1], "ab!c", 4), 4);
    // One call reads three bytes, so the watch keeps running while the pipe is readable, until it
    // removes itself at '!'.
    loop.runPending();
    EXPECT_EQ(got, "ab!");  // "c" stays unread once the watch is gone
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ManualMainLoop, RecordingAlertsBlockAWorkerUntilTheLoopShowsThem) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    RecordingAlerts alerts(&loop);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        alerts.display("Signalcast", "from a worker");
        returned = true;
    });
    // Nothing is shown, and the worker stays blocked, until the main thread pumps.
    std::this_thread::yield();
    // The worker has not returned before the loop pumps, because display waits for the loop.
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(loop.runUntil([&] { return returned.load(); }));
    worker.join();
    alerts.display("Signalcast", "from the main thread");
    const auto shown = alerts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "from a worker");
    // The message from the worker is recorded as shown on the main thread.
    EXPECT_TRUE(shown[0].onMainThread);
    EXPECT_TRUE(shown[1].onMainThread);
}
