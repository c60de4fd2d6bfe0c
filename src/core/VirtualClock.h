#pragma once
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Clock.h"

// Virtual time for tests and benchmarks.
//  - Instant mode: a sleep advances the time at once and returns.
//  - Stepped mode: a sleep blocks until advance() has moved the time past its end, so a test can
//    stop a sleeping thread in the middle of a pause.
// Every sleep is recorded with the thread that made it.
class VirtualClock final : public Clock {
public:
    enum class Mode { Instant, Stepped };
    struct Sleep {
        std::thread::id thread;
        Duration start;
        Duration length;
    };

    explicit VirtualClock(Mode mode = Mode::Instant) : mode_(mode) {}

    Duration now() const override;
    void sleepFor(Duration d) override;
    // Recorded as a sleep of the time left to the deadline, unless the wake-up was raised before it
    // began. After releaseAll it counts as reached.
    bool sleepUntil(Duration deadline, ClockWakeup& wake) override;

    // Moves the time forward, waking every sleeper whose pause has ended.
    void advance(Duration d);
    // Stepped mode: waits (in real time, bounded) until at least n threads are asleep. The default
    // bound is far above what a loaded machine needs, so that only a fault reaches it.
    bool waitForSleepers(std::size_t n, std::chrono::milliseconds bound = std::chrono::minutes(2));
    std::size_t sleepersNow() const;
    // Waits (in real time, bounded) until a sleep of this length has begun at the current time.
    bool waitForSleepBegun(Duration length, std::chrono::milliseconds bound = std::chrono::minutes(2));

    std::vector<Sleep> sleeps() const;
    void clearSleeps();
    // Stepped mode: releases every sleeper at once, for test teardown.
    void releaseAll();

private:
    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Duration now_{0};
    std::size_t sleepers_ = 0;
    bool released_ = false;
    std::vector<Sleep> sleeps_;
};
