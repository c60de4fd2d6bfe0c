#pragma once
#include <atomic>
#include <functional>
#include <mutex>

// Cuts a clock's sleep (Clock::sleepUntil) short from another thread. A wake-up raised before the
// sleep begins cuts it short at once; it stays raised until reset. It serves one sleep at a time.
class ClockWakeup {
public:
    void raise();
    void reset() { raised_ = false; }
    bool raised() const { return raised_; }

    // For clocks: while a Watch lives, raise() also calls its notify (which wakes the sleeper the
    // clock's own way). notify runs under the wake-up's lock and may take only the clock's lock.
    class Watch {
    public:
        Watch(ClockWakeup& wakeup, std::function<void()> notify);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        ClockWakeup& wakeup_;
    };

private:
    std::atomic<bool> raised_{false};
    std::mutex mutex_;
    std::function<void()> notify_;  // under mutex_
};
