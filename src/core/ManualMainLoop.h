#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/MainLoop.h"
#include "core/VirtualClock.h"

// A main loop for tests and benchmarks. The thread that creates it is its main thread; nothing runs
// until that thread pumps it. Timers run on the given virtual clock.
class ManualMainLoop final : public MainLoop {
public:
    explicit ManualMainLoop(VirtualClock& clock);
    ~ManualMainLoop() override;

    void post(Task fn) override;
    void runSync(Task fn) override;
    bool isMainThread() const override;
    TimerId startTimer(std::chrono::milliseconds interval, bool repeat, Task fn) override;
    void stopTimer(TimerId id) override;
    WatchId watchFd(int fd, Task onEvent) override;
    void unwatchFd(WatchId id) override;

    // Runs queued work (including work queued by that work) and ready fd watches until nothing is
    // left. Returns how many tasks and watch callbacks ran.
    std::size_t runPending();
    // Moves virtual time forward by d, firing due timers in time order and running queued work
    // after each.
    void advance(Clock::Duration d);
    // Pumps queued work and fd watches until pred() holds or the real-time bound passes (for work
    // that arrives from other threads). Returns pred(). The default bound is far above what a
    // loaded machine needs, so that only a fault reaches it.
    bool runUntil(const std::function<bool()>& pred,
                  std::chrono::milliseconds bound = std::chrono::minutes(2));

    std::size_t activeTimers() const;
    VirtualClock& clock() { return clock_; }

private:
    struct Timer {
        Clock::Duration due;
        std::chrono::milliseconds interval;
        bool repeat;
        Task fn;
    };
    std::size_t pollFds(int timeoutMs);

    VirtualClock& clock_;
    const std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Task> tasks_;
    std::map<TimerId, Timer> timers_;
    std::map<WatchId, std::pair<int, Task>> watches_;
    std::uint64_t nextId_ = 1;
};
