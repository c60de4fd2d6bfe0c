#include "devices/LightWorker.h"

#include <algorithm>

#include "core/DebugLog.h"

LightWorker::LightWorker(Handoff handoff)
    : handoff_(handoff), thread_([this](std::stop_token stop) { run(stop); }) {}

LightWorker::~LightWorker() {
    {
        // Under the lock, so the request cannot fall between the worker's test and its wait.
        std::lock_guard lock(mutex_);
        thread_.request_stop();
    }
    changed_.notify_all();
    thread_.join();
}

void LightWorker::post(Job job, bool mayGoAhead) {
    if (isWorkerThread()) {
        job();
        return;
    }
    const std::uint64_t number = enqueue(std::move(job), mayGoAhead);
    if (handoff_ != Handoff::WaitUntilDone) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return hasRun(number); });
}

void LightWorker::postAndReturn(Job job) { (void)enqueue(std::move(job), false); }

bool LightWorker::flush(std::chrono::milliseconds bound) {
    if (isWorkerThread()) return true;
    std::unique_lock lock(mutex_);
    const std::uint64_t last = queued_;
    return changed_.wait_for(lock, bound, [&] { return allHaveRun(last); });
}

std::uint64_t LightWorker::enqueue(Job job, bool mayGoAhead) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        number = ++queued_;
        queue_.push_back({std::move(job), number, mayGoAhead});
    }
    changed_.notify_all();
    // After the job is queued: a pause that finds no job to run before this sees the wake-up.
    if (mayGoAhead) workArrived_.raise();
    return number;
}

bool LightWorker::hasRun(std::uint64_t number) const {
    return number <= taken_ && std::find(running_.begin(), running_.end(), number) == running_.end();
}

bool LightWorker::allHaveRun(std::uint64_t number) const {
    return number <= taken_ &&
           std::none_of(running_.begin(), running_.end(), [&](std::uint64_t n) { return n <= number; });
}

void LightWorker::runFirst(std::unique_lock<std::mutex>& lock) {
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    taken_ = entry.number;
    running_.push_back(entry.number);
    lock.unlock();
    try {
        entry.job();
    } catch (...) {
        sharedDebugLog().WriteToLogFile("LightWorker: a light job failed; the next one runs");
    }
    lock.lock();
    running_.erase(std::find(running_.begin(), running_.end(), entry.number));
    changed_.notify_all();
}

void LightWorker::pauseLettingWorkAhead(Clock& clock, Clock::Duration d) {
    if (!isWorkerThread()) {
        clock.sleepFor(d);
        return;
    }
    const Clock::Duration deadline = clock.now() + d;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Reset before the queue is looked at, so a job queued after the look still wakes the
            // sleep below.
            workArrived_.reset();
            while (!queue_.empty() && queue_.front().mayGoAhead) runFirst(lock);
        }
        if (clock.sleepUntil(deadline, workArrived_)) return;
    }
}

void LightWorker::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || stop.stop_requested(); });
        // On the way out the queue is still emptied: a final reset must reach the light.
        if (queue_.empty()) return;
        runFirst(lock);
    }
}
