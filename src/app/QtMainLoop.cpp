/*
 * Puts the MainLoop interface on the Qt event loop of the thread that built it. A plain QObject
 * serves as the context: its thread counts as the main thread, and it parents every timer and
 * socket notifier. Calls from other threads reach that thread through queued invokeMethod. Timers
 * and watches requested from other threads first record their id in pending_, so a stop that
 * arrives before creation cancels it. Each firing looks its id up in the maps again, so an entry
 * that was removed is skipped.
 */
#include "app/QtMainLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

QtMainLoop::QtMainLoop() : context_(std::make_unique<QObject>()) {}

QtMainLoop::~QtMainLoop() {
    // The timers and notifiers are children of the context and go with it.
    timers_.clear();
    watches_.clear();
    context_.reset();
}

void QtMainLoop::post(Task fn) {
    // This call is queued even on the main thread, so fn runs on a later turn of the loop and
    // never inside the caller. Because the context is the receiver, calls still queued when it is
    // destroyed are dropped.
    QMetaObject::invokeMethod(
        context_.get(), [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

void QtMainLoop::runSync(Task fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    // Capturing fn by reference holds because the blocking connection keeps the caller waiting
    // until fn returns.
    QMetaObject::invokeMethod(
        context_.get(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

// The main thread is the context's thread affinity, which is the thread that constructed this
// object.
bool QtMainLoop::isMainThread() const { return QThread::currentThread() == context_->thread(); }

void QtMainLoop::onMain(Task fn) {
    if (isMainThread()) {
        fn();
    } else {
        post(std::move(fn));
    }
}

MainLoop::TimerId QtMainLoop::startTimer(std::chrono::milliseconds interval, bool repeat, Task fn) {
    // Timers and watches draw from one counter that starts at 1, so an id in pending_ names one
    // request only.
    const TimerId id = nextId_.fetch_add(1);
    // A shared_ptr lets the queued lambda and the map entry hold the same callback, and lets a
    // firing keep it alive.
    auto shared = std::make_shared<Task>(std::move(fn));
    if (isMainThread()) {
        createTimer(id, interval, repeat, std::move(shared));
    } else {
        {
            // The id is recorded before the post so that a stopTimer called right after this
            // returns can find it.
            std::lock_guard lock(pendingMutex_);
            pending_.insert(id);
        }
        post([this, id, interval, repeat, shared] {
            {
                std::lock_guard lock(pendingMutex_);
                if (pending_.erase(id) == 0) return;  // stopped before it was made
            }
            createTimer(id, interval, repeat, shared);
        });
    }
    return id;
}

void QtMainLoop::createTimer(TimerId id, std::chrono::milliseconds interval, bool repeat,
                             std::shared_ptr<Task> fn) {
    auto* timer = new QTimer(context_.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id] { fireTimer(id); });
    timers_[id] = Timer{timer, repeat, std::move(fn)};
    timer->start();
}

void QtMainLoop::fireTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Hold the callback: it may stop its own timer, which drops the entry.
    std::shared_ptr<Task> fn = it->second.fn;
    if (!it->second.repeat) {
        it->second.timer->deleteLater();
        timers_.erase(it);
    }
    (*fn)();
}

void QtMainLoop::stopTimer(TimerId id) {
    {
        std::lock_guard lock(pendingMutex_);
        // For a pending id, erasing it is the whole stop. For example, a worker starts id 7, which
        // enters pending_, and stops 7 at once: the erase succeeds and this returns, and the
        // queued creation later erases nothing and makes no timer.
        if (pending_.erase(id) != 0) return;
    }
    onMain([this, id] {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second.timer->stop();
        // Deleted later: the timer may be the one whose timeout is running now.
        it->second.timer->deleteLater();
        timers_.erase(it);
    });
}

MainLoop::WatchId QtMainLoop::watchFd(int fd, Task onEvent) {
    const WatchId id = nextId_.fetch_add(1);
    auto shared = std::make_shared<Task>(std::move(onEvent));
    if (isMainThread()) {
        createWatch(id, fd, std::move(shared));
    } else {
        {
            std::lock_guard lock(pendingMutex_);
            pending_.insert(id);
        }
        post([this, id, fd, shared] {
            {
                std::lock_guard lock(pendingMutex_);
                if (pending_.erase(id) == 0) return;
            }
            createWatch(id, fd, shared);
        });
    }
    return id;
}

void QtMainLoop::createWatch(WatchId id, int fd, std::shared_ptr<Task> onEvent) {
    // A read notifier also fires on hang-up and error, which is what the watch promises.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this, id] { fireWatch(id); });
    watches_[id] = Watch{notifier, std::move(onEvent)};
}

void QtMainLoop::fireWatch(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    // The callback is held as a copy because it may unwatch its own id, which erases the entry.
    std::shared_ptr<Task> fn = it->second.fn;
    (*fn)();
}

void QtMainLoop::unwatchFd(WatchId id) {
    {
        std::lock_guard lock(pendingMutex_);
        if (pending_.erase(id) != 0) return;
    }
    onMain([this, id] {
        auto it = watches_.find(id);
        if (it == watches_.end()) return;
        // Disabling the notifier first keeps it from activating again before the deferred delete.
        it->second.notifier->setEnabled(false);
        it->second.notifier->deleteLater();
        watches_.erase(it);
    });
}
