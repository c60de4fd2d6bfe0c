#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "support/Patience.h"

// Runs a piece of work in a child process whose address space may grow by at most a budget past
// what it had when it was forked. What the work allocates is then all that counts: the test's other
// threads, its mock servers and their allocator arenas stay in the parent, and neither load nor
// the order of threads moves the result. An allocation past the budget fails in the child
// (std::bad_alloc, or a null malloc that the code under test must handle), so a reader without a
// bound ends the child with a failure instead of taking the machine's memory.
//
// The work runs with the one thread that forked, on a copy of the parent's memory: it must not
// use gtest assertions or change what the parent needs; it returns a text the parent compares.
// A child that has not ended by its deadline (a hang detector, far above what a loaded machine
// needs) is killed, and a child whose end the parent cannot learn counts as failed.
//
// Under AddressSanitizer the allocator reserves its memory up front and keeps freed blocks in
// quarantine, so an address-space bound says nothing there: the work runs in this process without
// one and the sanitizer checks it for memory errors and leaks instead.
class MemoryBoundedChild {
public:
    struct Outcome {
        bool finished = false;  // the work returned and the child ended normally
        std::string text;       // what the work returned, or how the child ended
    };

#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kBounded = false;
#else
    static constexpr bool kBounded = true;
#endif

    static Outcome run(std::int64_t budgetMiB, const std::function<std::string()>& work,
                       std::chrono::milliseconds deadline = kPatience);
};
