#include "devices/LightWorker.h"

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

void LightWorker::post(Job job) {
    if (isWorkerThread()) {
        job();
        return;
    }
    const std::uint64_t number = enqueue(std::move(job));
    if (handoff_ == Handoff::WaitUntilDone) (void)waitFor(number, std::chrono::milliseconds::max());
}

void LightWorker::postAndReturn(Job job) { (void)enqueue(std::move(job)); }

bool LightWorker::flush(std::chrono::milliseconds bound) {
    if (isWorkerThread()) return true;
    std::uint64_t last = 0;
    {
        std::lock_guard lock(mutex_);
        last = queued_;
    }
    return waitFor(last, bound);
}

std::uint64_t LightWorker::enqueue(Job job) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        number = ++queued_;
    }
    changed_.notify_all();
    return number;
}

bool LightWorker::waitFor(std::uint64_t number, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    const auto finished = [&] { return done_ >= number; };
    if (bound == std::chrono::milliseconds::max()) {
        changed_.wait(lock, finished);
        return true;
    }
    return changed_.wait_for(lock, bound, finished);
}

void LightWorker::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || stop.stop_requested(); });
        // On the way out the queue is still emptied: a final reset must reach the light.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            sharedDebugLog().WriteToLogFile("LightWorker: a light job failed; the next one runs");
        }
        lock.lock();
        ++done_;
        changed_.notify_all();
    }
}
