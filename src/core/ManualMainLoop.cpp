/*
 * Implements MainLoop for tests over one mutex-guarded task queue, timer map and watch map.
 * Nothing runs until the creating thread calls runPending, advance or runUntil. Callbacks are
 * moved or copied out under the lock and run outside it, so they can post work, start or stop
 * timers, and watch or unwatch descriptors.
 */
#include "core/ManualMainLoop.h"

#include <poll.h>

#include <future>
#include <vector>

ManualMainLoop::ManualMainLoop(VirtualClock& clock)
    : clock_(clock), mainThread_(std::this_thread::get_id()) {}

ManualMainLoop::~ManualMainLoop() {
    // Let any thread still waiting in runSync go on.
    runPending();
}

void ManualMainLoop::post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(fn));
    }
    queued_.notify_all();
}

void ManualMainLoop::runSync(Task fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    // The promise is shared so that it lives until the queued wrapper has run. The caller stays
    // blocked until the main thread pumps the queue.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    post([fn = std::move(fn), done] {
        fn();
        done->set_value();
    });
    finished.wait();
}

bool ManualMainLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

MainLoop::TimerId ManualMainLoop::startTimer(std::chrono::milliseconds interval, bool repeat, Task fn) {
    std::lock_guard lock(mutex_);
    // Timers and watches draw ids from one counter starting at 1, so an id is never 0 and never
    // used by both kinds.
    const TimerId id = nextId_++;
    timers_[id] = Timer{clock_.now() + interval, interval, repeat, std::move(fn)};
    return id;
}

void ManualMainLoop::stopTimer(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

MainLoop::WatchId ManualMainLoop::watchFd(int fd, Task onEvent) {
    std::lock_guard lock(mutex_);
    const WatchId id = nextId_++;
    watches_[id] = {fd, std::move(onEvent)};
    return id;
}

void ManualMainLoop::unwatchFd(WatchId id) {
    std::lock_guard lock(mutex_);
    watches_.erase(id);
}

std::size_t ManualMainLoop::activeTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::size_t ManualMainLoop::pollFds(int timeoutMs) {
    std::vector<WatchId> ids;
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, w] : watches_) {
            ids.push_back(id);
            fds.push_back(pollfd{w.first, POLLIN, 0});
        }
    }
    if (fds.empty()) return 0;
    // The poll runs on the snapshot outside the lock, and any nonzero revents, a hang-up included,
    // runs the watch.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    std::size_t ran = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        Task fn;
        {
            std::lock_guard lock(mutex_);
            auto it = watches_.find(ids[i]);
            if (it == watches_.end()) continue;  // removed by an earlier callback
            // The callback is copied so that it can unwatch itself while it runs.
            fn = it->second.second;
        }
        fn();
        ++ran;
    }
    return ran;
}

std::size_t ManualMainLoop::runPending() {
    std::size_t ran = 0;
    for (;;) {
        Task next;
        {
            std::lock_guard lock(mutex_);
            if (!tasks_.empty()) {
                next = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (next) {
            next();
            ++ran;
            continue;
        }
        // Once the queue is empty, ready descriptors are polled without waiting, and the loop ends
        // only when neither the queue nor the poll yields work.
        const std::size_t watched = pollFds(0);
        if (watched == 0) break;
        ran += watched;
    }
    return ran;
}

void ManualMainLoop::advance(Clock::Duration d) {
    const Clock::Duration target = clock_.now() + d;
    runPending();
    for (;;) {
        TimerId id = 0;
        Task fn;
        {
            std::lock_guard lock(mutex_);
            auto best = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // Picks the earliest due timer within target; on equal due times, the strict
                // comparison keeps the lowest id.
                if (it->second.due <= target && (best == timers_.end() || it->second.due < best->second.due))
                    best = it;
            }
            if (best == timers_.end()) break;
            id = best->first;
            const Clock::Duration due = best->second.due;
            fn = best->second.fn;
            // A repeating timer with a zero interval fires once, since rescheduling it would keep
            // it due forever. For example, advance(250ms) with a 100 ms repeating timer started at
            // 0 fires it at 100 and 200, leaves it due at 300 and ends the clock at 250.
            if (best->second.repeat && best->second.interval.count() > 0) {
                best->second.due += best->second.interval;
            } else {
                timers_.erase(best);
            }
            const Clock::Duration now = clock_.now();
            // The clock moves to the due time before fn runs, so the callback sees its own firing
            // time.
            if (due > now) clock_.advance(due - now);
        }
        (void)id;
        fn();
        runPending();
    }
    const Clock::Duration now = clock_.now();
    if (target > now) clock_.advance(target - now);
    runPending();
}

bool ManualMainLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        runPending();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        {
            std::unique_lock lock(mutex_);
            // Waits up to 2 ms of real time for a posted task, then polls descriptors, so both
            // work from other threads and ready descriptors are noticed.
            queued_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !tasks_.empty(); });
        }
        pollFds(0);
    }
}
