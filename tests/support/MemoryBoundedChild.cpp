#include "support/MemoryBoundedChild.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <thread>

namespace {

// The process's address space now, in bytes (0 when /proc cannot tell).
std::uint64_t addressSpaceBytes() {
    std::ifstream in("/proc/self/status");
    std::string name;
    std::uint64_t kb = 0;
    while (in >> name) {
        if (name == "VmSize:" && in >> kb) return kb * 1024;
        in.ignore(4096, '\n');
    }
    return 0;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

using Deadline = std::chrono::steady_clock::time_point;

// Reads until the other end is closed; false when the deadline came first.
bool readUntilClosed(int fd, std::string& text, Deadline deadline) {
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR) return true;  // nothing more can be read
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits for the child's end: its pid (status filled), 0 when the deadline came first, -1 when
// waitpid failed (errno set).
pid_t waitUntilEnded(pid_t pid, int& status, Deadline deadline) {
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done != 0 || std::chrono::steady_clock::now() >= deadline) return done;
        // Only a child that closed its pipe without ending comes here: a rare, short wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Kills the child and collects it, so that no process outlives the test that started it.
void killAndCollect(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Runs the work; false with why when it threw.
bool attempt(std::int64_t budgetMiB, const std::function<std::string()>& work, std::string& text) {
    try {
        text = work();
        return true;
    } catch (const std::bad_alloc&) {
        text = "out of memory: the work needed more than " + std::to_string(budgetMiB) + " MiB";
    } catch (const std::exception& e) {
        text = std::string("exception: ") + e.what();
    }
    return false;
}

// In the child: bounds the address space, runs the work, hands its text to the parent and ends
// without running the parent's exit handlers.
[[noreturn]] void runChild(int out, std::int64_t budgetMiB, const std::function<std::string()>& work) {
    // A thread the work starts takes an existing malloc arena instead of reserving a new one
    // (64 MiB of address space each).
    ::mallopt(M_ARENA_MAX, 1);
    const std::uint64_t now = addressSpaceBytes();
    const std::uint64_t bound = now + (static_cast<std::uint64_t>(budgetMiB) << 20);
    const rlimit limit{bound, bound};
    if (now == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
        writeAll(out, "the address space cannot be bounded");
        ::_exit(3);
    }
    std::string text;
    const bool ok = attempt(budgetMiB, work, text);
    writeAll(out, text);
    ::_exit(ok ? 0 : 1);
}

}  // namespace

MemoryBoundedChild::Outcome MemoryBoundedChild::run(std::int64_t budgetMiB,
                                                    const std::function<std::string()>& work,
                                                    std::chrono::milliseconds deadline) {
    if constexpr (!kBounded) {
        Outcome outcome;
        outcome.finished = attempt(budgetMiB, work, outcome.text);
        return outcome;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {false, "no pipe to the child"};
    // What the parent's streams hold would otherwise be written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, "the child cannot be started"};
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], budgetMiB, work);
    }
    ::close(fds[1]);
    const Deadline until = std::chrono::steady_clock::now() + deadline;
    std::string text;
    const bool closed = readUntilClosed(fds[0], text, until);
    ::close(fds[0]);
    int status = 0;
    const pid_t ended = closed ? waitUntilEnded(pid, status, until) : 0;
    const std::string said = text.empty() ? "" : ": " + text;
    if (ended == 0) {
        killAndCollect(pid);
        return {false, "the child did not end within " + std::to_string(deadline.count()) +
                           " ms and was killed" + said};
    }
    if (ended < 0) {
        // The child is gone (collected elsewhere) or was never ours: its pid is not signalled.
        const std::string why = std::strerror(errno);
        return {false, "how the child ended is unknown (waitpid: " + why + ")" + said};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, text};
    const std::string how = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                : "exited with " + std::to_string(WEXITSTATUS(status));
    return {false, "the child " + how + said};
}
