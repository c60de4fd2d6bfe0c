#include "support/SignalIfStill.h"

#include <sys/syscall.h>
#include <unistd.h>

// Called by number: this C library's <sys/pidfd.h> declares them without C linkage for C++.
bool SignalIfStill(long long pid, int signal, const std::function<bool()>& stillIt) {
    if (pid <= 0) return false;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0) return false;
    const bool sent = stillIt() && ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
    ::close(pidfd);
    return sent;
}
