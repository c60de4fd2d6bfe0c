/*
 * Runs a task on the main loop's thread and blocks the caller until it has run or the stop token
 * fires; a shared alive flag lets the owner's destructor disarm tasks still queued.
 */
#include "devices/UiHandoff.h"

#include <condition_variable>
#include <mutex>

struct UiHandoff::Shared {
    std::mutex mutex;
    bool alive = true;
};

namespace {
struct Call {
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    bool cancelled = false;
};
}  // namespace

UiHandoff::UiHandoff(MainLoop* loop) : loop_(loop), shared_(std::make_shared<Shared>()) {}

UiHandoff::~UiHandoff() {
    // Taking the lock waits out a task that is running fn, so no fn runs after this.
    std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
}

bool UiHandoff::runAndWait(std::stop_token stop, MainLoop::Task fn) {
    if (stop.stop_requested()) return false;
    if (!loop_ || loop_->isMainThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    loop_->post([call, shared = shared_, fn = std::move(fn)] {
        {
            // The owner's lock is held while fn runs, so the owner cannot go away under it.
            std::lock_guard ownerLock(shared->mutex);
            std::lock_guard lock(call->mutex);
            if (!call->cancelled && shared->alive) fn();
            call->finished = true;
        }
        call->done.notify_all();
    });
    std::unique_lock lock(call->mutex);
    call->done.wait(lock, stop, [&] { return call->finished; });
    // The call's lock is still held here, so a task that runs later sees cancelled and skips fn.
    if (!call->finished) call->cancelled = true;
    return call->finished;
}
