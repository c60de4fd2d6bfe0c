/*
 * Runs an XMPP server from the prosody program for tests, and child processes that tests talk to
 * over pipes. The ProsodyServer constructor picks two free loopback ports and writes a config that
 * serves plain client connections and HTTP binding on them; start spawns the server and waits
 * until both ports accept, stop ends it, and registerUser adds an account through prosodyctl with
 * the same config. ChildProcess starts a command with its standard input and output on pipes,
 * sends lines to it and collects its output lines without blocking. Children are waited for within
 * a bound and killed after it.
 */
#include "ProsodyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/Patience.h"

namespace {

using namespace std::chrono_literals;

// Forks and, in the child only, puts in, out and err on descriptors 0, 1 and 2, a negative one
// keeping the inherited stream, then runs argv[0] looked up in PATH; the parent gets the child's
// pid, or -1 when fork fails. After a failed exec, _exit(127) skips the exit handlers and stdio
// flushes of the copied process.
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for the child at most `bound`; ends it by force after that. Answers its exit status.
int reap(pid_t pid, std::chrono::milliseconds bound) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        // The exit code for a normal exit, -1 for death by a signal.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    // Out of time: SIGKILL, then a blocking wait so no zombie stays; this case answers -1 as well.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// True when something listens on the loopback port, that is when connect succeeds.
bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

// Binding port 0 makes the kernel pick a free port, read back with getsockname before the socket
// is closed.
int ProsodyServer::freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

ProsodyServer::ProsodyServer(std::filesystem::path folder)
    : folder_(std::move(folder)), config_(folder_ / "prosody.cfg.lua") {
    c2sPort_ = freePort();
    httpPort_ = freePort();
    std::filesystem::create_directories(folder_ / "data");
    // daemonize = false keeps the server as the spawned child, so pid_ is the process stop
    // signals; encryption is off and plain authentication allowed, so tests use plain TCP and HTTP
    // binding on loopback.
    std::ofstream(config_) << "run_as_root = true\n"
                           << "daemonize = false\n"
                           << "pidfile = \"" << (folder_ / "prosody.pid").string() << "\"\n"
                           << "data_path = \"" << (folder_ / "data").string() << "\"\n"
                           << "interfaces = { \"127.0.0.1\" }\n"
                           << "c2s_ports = { " << c2sPort_ << " }\n"
                           << "http_ports = { " << httpPort_ << " }\n"
                           << "http_interfaces = { \"127.0.0.1\" }\n"
                           << "https_ports = { }\n"
                           << "modules_enabled = { \"roster\"; \"saslauth\"; \"disco\"; \"posix\"; \"bosh\"; "
                              "\"ping\"; \"presence\" }\n"
                           << "modules_disabled = { \"s2s\"; \"tls\" }\n"
                           << "c2s_require_encryption = false\n"
                           << "allow_unencrypted_plain_auth = true\n"
                           << "authentication = \"internal_plain\"\n"
                           << "consider_bosh_secure = true\n"
                           << "log = { info = \"" << (folder_ / "prosody.log").string() << "\"; error = \""
                           << (folder_ / "prosody.err").string() << "\" }\n"
                           << "VirtualHost \"" << kDomain << "\"\n";
}

ProsodyServer::~ProsodyServer() { stop(); }

std::optional<std::string> ProsodyServer::start() {
    // The server's stdout and stderr go to prosody.out, read back when it ends during start.
    const int log = open((folder_ / "prosody.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = spawn({"prosody", "--config", config_.string()}, -1, log, log);
    close(log);
    if (pid_ < 0) return "prosody could not be started";
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // The server ended before opening its ports; its output becomes the error text.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            std::ifstream out(folder_ / "prosody.out");
            std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
            return "prosody ended at start: " + text;
        }
        // Ready only once both the HTTP port and the client port accept.
        if (accepts(httpPort_) && accepts(c2sPort_)) return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
    stop();
    return "prosody did not open its ports";
}

void ProsodyServer::stop() {
    // pid_ is -1 after stop or a failed start, so a second stop, including the one in the
    // destructor, does nothing.
    if (pid_ <= 0) return;
    // SIGTERM first; reap gives it 10s before killing it.
    kill(pid_, SIGTERM);
    reap(pid_, 10s);
    pid_ = -1;
}

bool ProsodyServer::registerUser(const std::string& user, const std::string& password) {
    const int devnull = open("/dev/null", O_RDWR);
    const pid_t pid = spawn({"prosodyctl", "--config", config_.string(), "register", user, kDomain, password},
                            devnull, devnull, devnull);
    close(devnull);
    // Success only when the tool was spawned and exits with 0 within 30s.
    return pid > 0 && reap(pid, 30s) == 0;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) return;
    // The child reads toChild[0] as stdin and writes fromChild[1] as stdout, stderr inherited; the
    // parent closes those ends so that out_ sees end of file once the child has gone.
    pid_ = spawn(argv, toChild[0], fromChild[1], -1);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // Non-blocking output lets lines() return with what is there instead of waiting for more.
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() { finish(); }

void ChildProcess::send(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
}

const std::vector<std::string>& ChildProcess::lines() {
    char buffer[4096];
    ssize_t n;
    // Reads all that is available; a line without its '\n' waits in partial_. Example: reads of
    // "a\nb" then "c\n" give the lines "a" and then "bc".
    while (out_ >= 0 && (n = read(out_, buffer, sizeof buffer)) > 0) {
        partial_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; (at = partial_.find('\n')) != std::string::npos; partial_.erase(0, at + 1))
            lines_.push_back(partial_.substr(0, at));
    }
    // lines_ keeps every line since the start, so callers see all of them, not only new ones.
    return lines_;
}

bool ChildProcess::contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ChildProcess::finish() {
    // Closing stdin first lets a child that reads to end of input finish before reap waits up to
    // 10s.
    if (in_ >= 0) close(in_);
    in_ = -1;
    if (pid_ > 0) reap(pid_, 10s);
    pid_ = -1;
    if (out_ >= 0) close(out_);
    out_ = -1;
}
