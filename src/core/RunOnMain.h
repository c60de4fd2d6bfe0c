#pragma once
#include <functional>
#include <stop_token>

class MainLoop;

// What a hand-off that has not run yet does once stop is requested: it is dropped, or it still
// runs later (closing steps that must happen anyway) while the worker no longer waits for it.
enum class AfterStop { Skip, StillRun };

// Runs fn on the main thread and waits until it ran, or until stop is requested. A worker that
// waits this way (for the user, say) can always be stopped and joined, also once the main loop has
// ended. True when fn ran to its end before the stop; on the main thread fn runs at once.
bool runOnMainUnlessStopped(MainLoop& loop, std::stop_token stop, std::function<void()> fn,
                            AfterStop afterStop = AfterStop::Skip);
