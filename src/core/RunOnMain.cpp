/*
 * Hands a function to the main loop and blocks the calling worker on a shared flag until the
 * posted task sets it or the stop token fires; on the main thread the function runs inline.
 */
#include "core/RunOnMain.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/MainLoop.h"

bool runOnMainUnlessStopped(MainLoop& loop, std::stop_token stop, std::function<void()> fn,
                            AfterStop afterStop) {
    const bool skipOnStop = afterStop == AfterStop::Skip;
    if (loop.isMainThread()) {
        if (skipOnStop && stop.stop_requested()) return false;
        fn();
        return true;
    }
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool ran = false;
    };
    // State is shared with the posted task, so it stays alive when the worker stops waiting before
    // the task runs.
    auto state = std::make_shared<State>();
    loop.post([state, stop, skipOnStop, fn = std::move(fn)] {
        if (skipOnStop && stop.stop_requested()) return;
        fn();
        {
            std::lock_guard lock(state->mutex);
            state->ran = true;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    return state->changed.wait(lock, stop, [&] { return state->ran; });
}
