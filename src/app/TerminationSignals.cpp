/*
 * Turns the three termination signals into a main-loop call through a self-pipe: the handler
 * writes one byte to the write end, the loop watches the read end, and drain empties it and calls
 * onSignal. The descriptors live in a file-scope array, so a second instance made while one is
 * active finds them in use and stays inactive.
 */
#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/DebugLog.h"

namespace {
// The self-pipe: the handler may only write a byte, the main loop reads it.
int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals(MainLoop& loop, std::function<void()> onSignal)
    : loop_(loop), onSignal_(std::move(onSignal)) {
    // The pipe is non-blocking, so a full pipe makes the handler's write fail instead of hang, and
    // drain's read loop ends once the pipe is empty.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        sharedDebugLog().WriteToLogFile(
            "TerminationSignals: no signal pipe, signals end the process at once");
        return;
    }
    watch_ = loop_.watchFd(pipeFds[0], [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (watch_ == 0) return;
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    loop_.unwatchFd(watch_);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::drain() {
    char buffer[16];
    bool received = false;
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) received = true;
    // Several bytes pending together lead to a single onSignal call.
    if (received && onSignal_) onSignal_();
}
