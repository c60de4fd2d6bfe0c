#pragma once
#include <chrono>
#include <thread>

#include "support/Patience.h"

// Waits until `condition` holds, checking it every few milliseconds; false once `limit` passed.
// For results another thread (a link, the hub) produces.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
