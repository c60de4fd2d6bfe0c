#pragma once
#include <functional>
#include <stop_token>

class MainLoop;

// Runs fn on the main thread and waits until it ran, or until stop is requested (fn then no longer
// runs if it has not started). A worker that waits this way for the user can always be stopped and
// joined, also once the main loop has ended. True when fn ran to its end; on the main thread fn
// runs at once.
bool runOnMainUnlessStopped(MainLoop& loop, std::stop_token stop, std::function<void()> fn);
