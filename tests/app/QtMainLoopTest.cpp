/*
 * Checks the Qt-backed main loop: posted work runs later, on the main thread, in posting order;
 * runSync runs inline on the main thread and blocks a worker until the work is done; timers fire
 * once or repeat and may stop themselves; a timer started from a worker runs on main and can be
 * cancelled before it is made; and fd watches fire on data and on hang-up. The loop runs only
 * while PumpUntil pumps the Qt event loop. A 20 ms one-shot timer pumped to its end serves as a
 * fence, showing that nothing else fired in the meantime.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "QtTestApplication.h"
#include "app/QtMainLoop.h"

using ::testing::ElementsAre;
using namespace std::chrono_literals;

namespace {

TEST(QtMainLoopTest, QueuedWorkRunsLaterOnTheMainThreadInOrder) {
    QtMainLoop loop;
    std::vector<int> ran;
    bool allOnMain = true;
    loop.post([&] { ran.push_back(1); });
    std::thread worker([&] {
        loop.post([&] {
            allOnMain = allOnMain && loop.isMainThread();
            ran.push_back(2);
        });
    });
    worker.join();
    loop.post([&] { ran.push_back(3); });
    // Posting only queues work; nothing runs until the event loop is pumped.
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_TRUE(allOnMain);
}

TEST(QtMainLoopTest, RunSyncIsInlineOnTheMainThreadAndWaitsOnAWorker) {
    QtMainLoop loop;
    EXPECT_TRUE(loop.isMainThread());
    bool inlineRan = false;
    loop.runSync([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> workerSawIt{false};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        EXPECT_FALSE(loop.isMainThread());
        loop.runSync([&] { ranOnMain = loop.isMainThread(); });
        // runSync returned, so the work has run already.
        workerSawIt = ranOnMain.load();
        workerDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(workerSawIt);
}

TEST(QtMainLoopTest, TimersFireOnceOrRepeatAndStopFromTheirOwnCallback) {
    QtMainLoop loop;
    int once = 0;
    int repeats = 0;
    MainLoop::TimerId repeating = 0;
    const MainLoop::TimerId single = loop.startTimer(1ms, false, [&] { ++once; });
    // repeating is captured by reference and assigned before any pumping, so the callback's stop
    // sees the real id when the third tick arrives.
    repeating = loop.startTimer(1ms, true, [&] {
        if (++repeats == 3) loop.stopTimer(repeating);
    });
    EXPECT_NE(single, 0u);
    EXPECT_NE(single, repeating);
    ASSERT_TRUE(PumpUntil([&] { return repeats == 3 && once == 1; }));
    // Nothing fires after the stop or a second time for the one-shot; stopping it again is harmless.
    loop.stopTimer(single);
    loop.stopTimer(repeating);
    bool later = false;
    loop.startTimer(20ms, false, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(once, 1);
}

TEST(QtMainLoopTest, TimerStartedOnAWorkerRunsOnMainAndAStopBeforeItIsMadeWins) {
    QtMainLoop loop;
    std::atomic<bool> firedOnMain{false};
    std::atomic<bool> cancelledFired{false};
    std::thread worker([&] {
        loop.startTimer(1ms, false, [&] { firedOnMain = loop.isMainThread(); });
        // Stopped before the main thread has even made it.
        const auto cancelled = loop.startTimer(1ms, false, [&] { cancelledFired = true; });
        // The stop is issued from the worker before the main thread has created the timer, and the
        // fence below shows that it never fires.
        loop.stopTimer(cancelled);
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return firedOnMain.load(); }));
    bool later = false;
    loop.startTimer(20ms, false, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_FALSE(cancelledFired);
}

TEST(QtMainLoopTest, FdWatchFiresOnDataAndHangUpAndCanEndItself) {
    QtMainLoop loop;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> seen;
    MainLoop::WatchId watch = 0;
    watch = loop.watchFd(fds[0], [&] {
        char buffer[8];
        // Once the write end is closed, read answers 0, which takes the hang-up branch.
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            seen.emplace_back(buffer, static_cast<std::size_t>(n));
        } else {
            seen.emplace_back("hang-up");
            // The watch ends itself from inside its own callback; the pipe stays readable, yet
            // nothing is called again.
            loop.unwatchFd(watch);
        }
    });
    std::thread writer([&] { ASSERT_EQ(::write(fds[1], "ab", 2), 2); });
    writer.join();
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 1; }));
    ::close(fds[1]);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    // After the watch ended itself the hung-up pipe, still readable, calls nothing more.
    bool later = false;
    loop.startTimer(20ms, false, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_THAT(seen, ElementsAre("ab", "hang-up"));
    ::close(fds[0]);
}

}  // namespace
