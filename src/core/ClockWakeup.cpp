#include "core/ClockWakeup.h"

void ClockWakeup::raise() {
    // Raised before the sleeper is told: a sleeper that tests the flag after its watch began
    // either sees it or is woken.
    raised_ = true;
    std::lock_guard lock(mutex_);
    if (notify_) notify_();
}

ClockWakeup::Watch::Watch(ClockWakeup& wakeup, std::function<void()> notify) : wakeup_(wakeup) {
    std::lock_guard lock(wakeup_.mutex_);
    wakeup_.notify_ = std::move(notify);
}

ClockWakeup::Watch::~Watch() {
    std::lock_guard lock(wakeup_.mutex_);
    wakeup_.notify_ = nullptr;
}
