#pragma once
#include <chrono>

// How long a test waits for something that is sure to come (a reply, a thread's step, a helper's
// start): far above what a loaded two-core machine needs, so that only a fault reaches it. Every
// such wait ends as soon as its event comes, so a quiet machine never waits this long.
inline constexpr std::chrono::seconds kPatience{120};
// The same in milliseconds, for the Qt calls that take an int.
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());
