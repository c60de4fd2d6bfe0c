/*
 * Runs gnome-keyring-daemon as a child process whose HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all
 * point into home_, and tracks it by pid_. start() first stops any earlier child, spawns the new
 * one and polls serviceOwned() until org.freedesktop.secrets has an owner. stop() ends and reaps
 * the child, then waits until the name is released, so the next start never mistakes the old owner
 * for the new one. freeze() signals the same pid.
 */
#include "KeyringDaemon.h"

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/Eventually.h"

extern char** environ;

bool KeyringDaemon::serviceOwned() {
    // Any failure reads as "not owned": no bus here, or no reply to NameHasOwner within 2000 ms.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    // Stays FALSE when the call failed and reply is null.
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

bool KeyringDaemon::start(bool withLoginKeyring) {
    stop();
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        problem_ = "no private session bus (run the test through ctest)";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(home_ / "data", ec);
    std::filesystem::create_directories(home_ / "run", ec);
    // The runtime folder is limited to its owner (0700), as XDG_RUNTIME_DIR folders are expected
    // to be.
    std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all, ec);

    std::vector<std::string> env;
    // The three variables are dropped from the inherited environment so that each appears once,
    // with the value appended below: HOME=/somewhere is skipped and HOME=<home_> takes its place.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home_ / "run").string());
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay unchanged until the spawn is done.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The pipe becomes the child's stdin. The child closes its copy of the write end, so it sees
    // end of input once the parent closes in[1].
    int in[2];
    if (::pipe(in) != 0) {
        problem_ = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<const char*> argv = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (withLoginKeyring) argv.push_back("--unlock");
    argv.push_back(nullptr);
    const int rc =
        ::posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (rc != 0) {
        ::close(in[1]);
        // With pid_ reset, stop() and freeze() do nothing after a failed spawn.
        pid_ = -1;
        problem_ = "gnome-keyring-daemon cannot be started";
        return false;
    }
    // The unlock password, as a login would hand it over.
    if (withLoginKeyring) (void)!::write(in[1], "pw", 2);
    ::close(in[1]);
    // If the name never appears, stop() kills and reaps the child before the reason is set.
    if (!Eventually(serviceOwned)) {
        stop();
        problem_ = "gnome-keyring-daemon did not take the Secret Service's name";
        return false;
    }
    return true;
}

void KeyringDaemon::stop() {
    // stop() can be called again and before any start; the destructor and start() rely on this.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    // SIGCONT was sent first: a child stopped by freeze(true) would not act on SIGTERM, and
    // waitpid would block.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Waiting for the bus to drop the name keeps the next start() or serviceOwned() check from
    // seeing the old owner.
    Eventually([] { return !serviceOwned(); });
}

void KeyringDaemon::freeze(bool frozen) {
    if (pid_ > 0) ::kill(pid_, frozen ? SIGSTOP : SIGCONT);
}
