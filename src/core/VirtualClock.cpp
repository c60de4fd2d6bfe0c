#include "core/VirtualClock.h"

Clock::Duration VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::sleepFor(Duration d) {
    std::unique_lock lock(mutex_);
    if (d.count() < 0) d = Duration{0};
    sleeps_.push_back({std::this_thread::get_id(), now_, d});
    if (mode_ == Mode::Instant) {
        now_ += d;
        changed_.notify_all();
        return;
    }
    const Duration end = now_ + d;
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= end || released_; });
    --sleepers_;
    changed_.notify_all();
}

void VirtualClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    if (d.count() > 0) now_ += d;
    changed_.notify_all();
}

bool VirtualClock::waitForSleepers(std::size_t n, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return sleepers_ >= n; });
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
