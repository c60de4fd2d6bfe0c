/*
 * Runs one program with posix_spawn and collects its standard output through a pipe, within a time
 * limit and a byte cap, and can be cut short by a stop token. The parent reads the pipe in 50 ms
 * poll slices until end of file, then polls waitpid every 10 ms until the child is reaped. A stop
 * or the deadline, noticed in either loop, sets the matching flag, kills the child and reaps it
 * before returning.
 */
#include "services/update/BoundedCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// How often a wait looks at the stop token and the clock.
constexpr int kSliceMilliseconds = 50;

// Closes its descriptor when it leaves scope, so every early return releases the pipe ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

BoundedCommand::Result BoundedCommand::run(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds timeout, std::size_t maxOutput,
                                           std::stop_token stop) {
    Result result;
    int ends[2];
    // O_CLOEXEC keeps the pipe from leaking into the child; the adddup2 below still gives it a
    // plain stdout copy.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.startError = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    Fd readEnd{ends[0]};
    Fd writeEnd{ends[1]};

    std::vector<std::string> args;
    // argv[0] is the file name alone, while the full path is passed separately to posix_spawn.
    args.push_back(program.filename().string());
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into args, which outlives the spawn call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, so that number is what goes to
    // strerror.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.startError = program.string() + ": " + std::strerror(spawned);
        return result;
    }
    ::close(writeEnd.fd);
    // With the parent's write end closed, read returns 0 once the child closes stdout or exits.
    // Resetting fd keeps Fd from closing it a second time.
    writeEnd.fd = -1;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Sets the flag that applies and returns true; stop is checked first, so one call never sets
    // both flags.
    const auto cutShort = [&] {
        if (stop.stop_requested()) return result.stopped = true;
        if (std::chrono::steady_clock::now() >= deadline) return result.timedOut = true;
        return false;
    };
    // The output is read until the program closes it; what passes the cap is read and dropped so
    // the program never blocks on a full pipe.
    bool open = true;
    while (open && !cutShort()) {
        pollfd p{readEnd.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kSliceMilliseconds);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            open = false;
            break;
        }
        // Reading continues past the cap but nothing more is kept. For example, with maxOutput 10
        // and 8 bytes kept, a 4096-byte read appends 2, and later reads append 0.
        const std::size_t room = maxOutput - std::min(maxOutput, result.output.size());
        result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // A failing waitpid returns with exitCode -1 and no signal.
        if (done < 0 && errno != EINTR) return result;
        // After the kill, the blocking waitpid reaps the child, so no zombie is left. exitCode and
        // signal stay at their defaults in this case.
        if (result.stopped || result.timedOut || cutShort()) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMilliseconds / 5));
    }
    // Only a normal exit sets exitCode, and only death by a signal not sent here sets signal.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}
