// window-start: starts a program and measures it as a user meets it: the time from exec until its
// first top-level window is mapped on the X display, and its resident memory once it has idled.
//   window-start IDLE_SECONDS COMMAND [ARG...]
// Prints "window_ms=<ms> rss_kb=<kB> children=<n>", then ends the program with SIGTERM.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return -1;
}

// The program's direct children (a web helper, if it started one).
int Children(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int n = 0;
    std::string child;
    while (in >> child) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window-start IDLE_SECONDS COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const int idleSeconds = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("window-start: no X display\n", stderr);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror("window-start: spawn");
        return 1;
    }
    double windowMs = -1;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (windowMs < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                windowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                               .count();
                break;
            }
        }
        if (windowMs >= 0) break;
        if (::poll(&fd, 1, 30000) <= 0) {
            std::fputs("window-start: no window within 30 s\n", stderr);
            ::kill(child, SIGKILL);
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long rss = StatusKb(child, "VmRSS:");
    const int children = Children(child);
    std::printf("window_ms=%.1f rss_kb=%ld children=%d\n", windowMs, rss, children);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    XCloseDisplay(display);
    return 0;
}
