/*
 * A work queue that many threads feed and one owning thread drains. post queues work and signals
 * an eventfd. pump drains the queue and sleeps in poll on that eventfd and an optional caller
 * descriptor. Until bindToThisThread runs, no thread matches owner_, so every post is queued. A
 * thread-local pointer lets runCordel find the loop bound to its thread.
 */
#include "services/headset/CordelRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <future>

namespace {

thread_local CordelRunLoop* currentLoop = nullptr;

}  // namespace

CordelRunLoop::CordelRunLoop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CordelRunLoop::~CordelRunLoop() {
    // The pointer is cleared only when the loop is destroyed on its bound thread.
    if (currentLoop == this) currentLoop = nullptr;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CordelRunLoop::bindToThisThread() {
    {
        std::lock_guard lock(mutex_);
        owner_ = std::this_thread::get_id();
    }
    currentLoop = this;
}

bool CordelRunLoop::onLoopThread() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

void CordelRunLoop::post(std::function<void()> work) {
    // On the owner thread the work runs inline, ahead of anything still queued, so work posted
    // from inside work runs at once.
    if (onLoopThread()) {
        work();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Raising the eventfd counter wakes a pump that is sleeping in poll.
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void CordelRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

bool CordelRunLoop::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void CordelRunLoop::runPosted() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

bool CordelRunLoop::pump(std::optional<std::chrono::milliseconds> limit, int fd) {
    const auto deadline =
        limit ? std::chrono::steady_clock::now() + *limit : std::chrono::steady_clock::time_point::max();
    for (;;) {
        runPosted();
        if (stopped()) return false;
        int timeout = -1;
        if (limit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A remainder under one millisecond truncates to 0 and ends the pump. A 0 ms limit
            // still runs the queued work once.
            if (left.count() <= 0) return false;
            timeout = static_cast<int>(left.count());
        }
        std::array<pollfd, 2> fds{pollfd{wakeFd_, POLLIN, 0}, pollfd{fd, POLLIN, 0}};
        const int n = ::poll(fds.data(), fd >= 0 ? 2 : 1, timeout);
        if (n < 0 && errno != EINTR) return false;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t value;
            (void)!::read(wakeFd_, &value, sizeof value);
        }
        if (n > 0 && fd >= 0 && fds[1].revents != 0) {
            // Work posted while fd became readable runs before this returns true.
            runPosted();
            return true;
        }
    }
}

bool CordelRunLoop::flush(std::chrono::milliseconds timeout) {
    // Shared ownership keeps the promise alive if the wait times out first. On the loop thread the
    // post runs inline, so this returns true.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> reached = done->get_future();
    post([done] { done->set_value(); });
    return reached.wait_for(timeout) == std::future_status::ready;
}

void runCordel(double seconds) {
    // Negative seconds clamp to 0. For example, 1.5 seconds becomes 1500 ms.
    if (CordelRunLoop* loop = currentLoop)
        (void)loop->pump(std::chrono::milliseconds(static_cast<long long>(std::max(seconds, 0.0) * 1000)));
}
