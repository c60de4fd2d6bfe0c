/*
 * Runs a DNS-SD test inside its own network and mount namespaces. rerunCurrentTest forks, unshares
 * both namespaces in the child, and re-executes the test binary filtered to the current test with
 * the inside variable set, then hands back the child's exit code. Inside that child,
 * World::addInterface creates veth pairs and records them in interfaces_, and World::start must
 * come after those calls, because it writes the daemon's allow-interfaces list from that vector.
 * start makes /run a private tmpfs, raises loopback, writes both configs into the given folder,
 * then spawns dbus-daemon and avahi-daemon in that order, waiting for each one's socket. The
 * destructor stops the daemon before the bus, and finish skips any pid that was never started or
 * was already reaped.
 */
#include "connections/relay/PrivateAvahiWorld.h"

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "support/Patience.h"

// The inherited environment; rerunCurrentTest copies all of it into the re-run, adding only the
// inside variable.
extern char** environ;

namespace private_avahi {
namespace {

// The child exits with this only when unshare fails. The parent also needs error text in the pipe
// before calling it a refusal, so a test that itself exits 77 (with an empty pipe) is still
// reported as its own exit code.
constexpr int kNotAllowed = 77;
// Both paths lie under the private /run tmpfs. start waits for each to appear as the sign that its
// daemon listens; the bus config's listen address names the same bus path.
constexpr const char* kBusSocket = "/run/dbus/system_bus_socket";
constexpr const char* kAvahiSocket = "/run/avahi-daemon/socket";

// Starts a program that dies with this process.
pid_t spawn(const std::vector<std::string>& args) {
    // The parent gets the child's pid, or -1 when fork failed, which finish, run and waitForPath
    // all treat as nothing running.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The pointers refer into the child's copy of args, which stays alive until execvp replaces
    // the process image.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Sends SIGTERM and blocks until the child is reaped, then resets the pid to -1 so a later call
// does nothing; pids of 0 or below are skipped.
void finish(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// False when the path did not come in time, or its owner ended first; an owner reaped here is
// forgotten (-1), so its freed id is signalled no more.
bool waitForPath(const char* path, pid_t& owner) {
    // A spawn that failed (-1), or an owner already forgotten, fails at once without polling.
    if (owner <= 0) return false;
    // Polls every 20 ms until kPatience runs out, checking the path before the owner on each pass,
    // so a path that exists wins even if the owner has just exited.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path)) return true;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the owner still runs; a match means it exited and
        // has now been reaped.
        if (::waitpid(owner, &status, WNOHANG) == owner) {
            owner = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Reads lo's flags and writes them back with IFF_UP and IFF_MULTICAST added, so the other flags
// are kept; in a new network namespace lo exists but starts down.
bool loopbackUp(std::string& problem) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // Copying at most IFNAMSIZ - 1 bytes keeps the zeroed last byte of ifr_name as its terminator.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The set ioctl runs only when the socket and the get both succeeded, so errno in the message
    // comes from whichever call failed first.
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_MULTICAST);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!ok) problem = std::string("loopback: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return ok;
}

// Runs a program to its end; true when it succeeded.
bool run(const std::vector<std::string>& args) {
    // Fails on a failed fork, a waitpid error, a death by signal, or any non-zero exit, including
    // 127 when the program could not be executed.
    pid_t pid = spawn(args);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The daemon's socket appears before it has its name on the bus; a client made in between fails.
bool waitForDaemonOnBus() {
    // Each attempt builds and frees its own poll and client. Success means only that
    // avahi_client_new returned a client; no poll loop is run.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        AvahiSimplePoll* poll = avahi_simple_poll_new();
        int error = 0;
        AvahiClient* client = avahi_client_new(
            avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0),
            [](AvahiClient*, AvahiClientState, void*) {}, nullptr, &error);
        if (client) avahi_client_free(client);
        avahi_simple_poll_free(poll);
        if (client) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

// Must be called while a test is running: current_test_info() is used without a null check.
std::optional<int> rerunCurrentTest(std::string& reason) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names exactly this test, e.g. suite Foo and test Bar give --gtest_filter=Foo.Bar, so the
    // re-run binary runs only it.
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Built before the fork: the child only calls what is safe there.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    // Appended after the inherited variables, so inside() is true in the re-run.
    environment.push_back(std::string(kInsideVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipeFds[2];
    // O_CLOEXEC closes the child's write end at execve. The parent's read therefore gets 0 bytes
    // when unshare succeeded, and the error text when it failed.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        reason = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // CLONE_NEWNET gives the child its own interfaces, with only lo. CLONE_NEWNS lets
        // World::start remount /run without touching the host.
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
            const std::string why = std::strerror(errno);
            (void)!::write(pipeFds[1], why.data(), why.size());
            ::_exit(kNotAllowed);
        }
        // Re-executes the same test binary. Only the filter is passed, so the parent's other
        // command-line options do not reach the re-run.
        char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end, so this read returns once the child writes or its
    // write end closes at exec or exit; at most 255 bytes are read.
    char why[256] = {};
    const ssize_t n = ::read(pipeFds[0], why, sizeof why - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A refusal needs both the agreed exit code and some text from the pipe.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotAllowed && n > 0) {
        reason = std::string("this machine does not allow a private network namespace (unshare: ") +
                 std::string(why, static_cast<std::size_t>(n)) + ")";
        return std::nullopt;
    }
    // A death by signal is reported as 128 plus the signal, e.g. SIGABRT (6) gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool World::addInterface(const std::string& name, const std::string& address, std::string& problem) {
    // The peer's name is the interface name with p appended, e.g. veth0 gives veth0p.
    const std::string peer = name + "p";
    // The four ip commands run in order and stop at the first failure. The name is recorded only
    // after all four succeed, so a half-made pair never reaches the allow list.
    if (!run({"ip", "link", "add", name, "type", "veth", "peer", "name", peer}) ||
        !run({"ip", "addr", "add", address, "dev", name}) ||
        !run({"ip", "link", "set", name, "multicast", "on", "up"}) ||
        !run({"ip", "link", "set", peer, "up"})) {
        problem = "cannot make the interface " + name + " (ip link/addr failed)";
        return false;
    }
    interfaces_.push_back(name);
    return true;
}

// Only sets the link down; the name stays in interfaces_ and the pair is not removed.
bool World::takeDown(const std::string& name) { return run({"ip", "link", "set", name, "down"}); }

// The daemon goes first, while the bus it registered on is still running.
World::~World() {
    finish(avahi_);
    finish(bus_);
}

// Order matters: /run is made private before any socket is created there, and the bus runs and
// DBUS_SYSTEM_BUS_ADDRESS is set before avahi-daemon starts. interfaces_ is read here, so every
// addInterface call must come first.
bool World::start(const std::filesystem::path& folder, std::string& problem) {
    // Mounts made here stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
        // Reports errno from whichever of the two mounts failed.
        problem = std::string("private /run: ") + std::strerror(errno);
        return false;
    }
    ::mkdir("/run/dbus", 0755);
    ::mkdir("/run/avahi-daemon", 0755);
    if (!loopbackUp(problem)) return false;

    // The bus config lets any user own any name and send or receive anything, and it listens on
    // the path kBusSocket waits for.
    const std::filesystem::path busConfig = folder / "system-bus.conf";
    std::ofstream(busConfig)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
    std::string allowed;
    // Joins the names with commas, lo first, e.g. lo,veth0 after one addInterface.
    for (const std::string& name : interfaces_) allowed += (allowed.empty() ? "" : ",") + name;
    const std::filesystem::path avahiConfig = folder / "avahi-daemon.conf";
    // IPv4 only, D-Bus on, wide-area and host-info publishing off; the daemon serves only the
    // listed interfaces.
    std::ofstream(avahiConfig) << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=" << allowed
                               << "\nenable-dbus=yes\n"
                                  "[wide-area]\nenable-wide-area=no\n"
                                  "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
    // --nofork keeps the spawned pid as the daemon itself, so waitForPath and finish act on the
    // right process.
    bus_ = spawn({"dbus-daemon", "--config-file=" + busConfig.string(), "--nofork", "--nopidfile"});
    if (!waitForPath(kBusSocket, bus_)) {
        problem = "the private system bus did not start";
        return false;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/dbus/system_bus_socket", 1);
    // A daemon of the administrator's folder, named by its path: PATH need not hold /usr/sbin.
    avahi_ = spawn({"/usr/sbin/avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits",
                    "--no-proc-title", "-f", avahiConfig.string()});
    // Short-circuits: the bus check runs only once the socket exists, and a daemon that died
    // during the wait is already reaped and forgotten.
    if (!waitForPath(kAvahiSocket, avahi_) || !waitForDaemonOnBus()) {
        problem = "avahi-daemon did not start";
        return false;
    }
    return true;
}

}  // namespace private_avahi
