#pragma once
#include <unistd.h>

// Forks a child that only waits to be killed, and ends by itself after a minute should its test
// not get that far. Returns its id, or -1 when the fork failed.
inline pid_t StartWaitingChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        for (;;) ::pause();
    }
    return child;
}
