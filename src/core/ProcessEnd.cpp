/*
 * Keeps a process-wide flag that a thread was left behind, and ends the process without teardown.
 */
#include "core/ProcessEnd.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> leftBehind{false};
}  // namespace

void NoteThreadLeftBehind() { leftBehind = true; }

bool ThreadLeftBehind() { return leftBehind; }

void EndProcessNow(int status) {
    (void)std::fflush(nullptr);
    ::_exit(status);
}
