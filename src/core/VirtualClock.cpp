/*
 * Implements virtual time behind mutex_: each sleep is recorded, Instant mode moves now_ at once,
 * and Stepped mode blocks sleepers on changed_ until advance(), a raised wake-up or releaseAll()
 * frees them. The wait helpers watch the same condition variable.
 */
#include "core/VirtualClock.h"

#include <algorithm>

#include "core/ClockWakeup.h"

Clock::Duration VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::sleepFor(Duration d) {
    std::unique_lock lock(mutex_);
    // A negative pause counts as zero, so the time never goes back.
    if (d.count() < 0) d = Duration{0};
    sleeps_.push_back({std::this_thread::get_id(), now_, d});
    if (mode_ == Mode::Instant) {
        now_ += d;
        changed_.notify_all();
        return;
    }
    const Duration end = now_ + d;
    // Counted and announced before blocking, so that waitForSleepers can see this sleeper.
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= end || released_; });
    --sleepers_;
    changed_.notify_all();
}

bool VirtualClock::sleepUntil(Duration deadline, ClockWakeup& wake) {
    // The wake-up's callback notifies under mutex_, so its notification cannot slip in between a
    // predicate check and the wait.
    const ClockWakeup::Watch watch(wake, [this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    if (wake.raised()) return false;
    sleeps_.push_back({std::this_thread::get_id(), now_, std::max(deadline - now_, Duration{0})});
    if (mode_ == Mode::Instant) {
        now_ = std::max(now_, deadline);
        changed_.notify_all();
        return true;
    }
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= deadline || released_ || wake.raised(); });
    --sleepers_;
    changed_.notify_all();
    // False only when the wake-up ended the wait before the deadline and without a release.
    return now_ >= deadline || released_;
}

void VirtualClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    // A zero or negative step leaves the time as it is but still wakes the waiters.
    if (d.count() > 0) now_ += d;
    changed_.notify_all();
}

bool VirtualClock::waitForSleepers(std::size_t n, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return sleepers_ >= n; });
}

bool VirtualClock::waitForSleepBegun(Duration length, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // Taken once: a match needs a sleep begun at the time of this call.
    const Duration now = now_;
    return changed_.wait_for(lock, bound, [&] {
        return std::any_of(sleeps_.begin(), sleeps_.end(),
                           [&](const Sleep& s) { return s.start == now && s.length == length; });
    });
}

std::size_t VirtualClock::sleepersNow() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

std::vector<VirtualClock::Sleep> VirtualClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void VirtualClock::clearSleeps() {
    std::lock_guard lock(mutex_);
    sleeps_.clear();
}

void VirtualClock::releaseAll() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}
