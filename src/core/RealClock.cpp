/*
 * Implements the real clock on steady_clock: now is the time since its epoch, and sleepUntil waits
 * on a local condition variable that a ClockWakeup watch notifies, returning whether the deadline
 * has passed.
 */
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Clock.h"
#include "core/ClockWakeup.h"

Clock::Duration RealClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void RealClock::sleepFor(Duration d) {
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

bool RealClock::sleepUntil(Duration deadline, ClockWakeup& wake) {
    std::mutex mutex;
    std::condition_variable woken;
    const ClockWakeup::Watch watch(wake, [&] {
        std::lock_guard lock(mutex);
        woken.notify_all();
    });
    const std::chrono::steady_clock::time_point end(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
    std::unique_lock lock(mutex);
    woken.wait_until(lock, end, [&] { return wake.raised(); });
    return now() >= deadline;
}
