#include "support/MemoryBoundedChild.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>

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

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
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
                                                    const std::function<std::string()>& work) {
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
    Outcome outcome;
    outcome.text = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.finished = true;
        return outcome;
    }
    const std::string how = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                : "exited with " + std::to_string(WEXITSTATUS(status));
    outcome.text = "the child " + how + (outcome.text.empty() ? "" : ": " + outcome.text);
    return outcome;
}
