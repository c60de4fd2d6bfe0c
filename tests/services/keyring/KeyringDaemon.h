#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

// A gnome-keyring-daemon serving the Secret Service on the test's session bus, with its keyrings
// in a folder of its own, unlocked with a fixed password. Stopping and starting it again on the
// same folder is a restart of the keyring: only what it wrote to disk comes back.
class KeyringDaemon {
public:
    explicit KeyringDaemon(std::filesystem::path home) : home_(std::move(home)) {}
    ~KeyringDaemon() { stop(); }
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Starts the daemon and waits until it owns the service's name; false with the reason in
    // problem() when it cannot start here. Without a login keyring the daemon is started as D-Bus
    // activation starts it outside a desktop login: it answers, but there is no default collection
    // until one is made, so storing fails.
    bool start(bool withLoginKeyring = true);
    void stop();
    // Stops the daemon in its tracks (SIGSTOP), or lets it go on: a keyring that hangs.
    void freeze(bool frozen);
    const std::string& problem() const { return problem_; }

    // Whether the Secret Service's name has an owner on the session bus.
    static bool serviceOwned();

private:
    std::filesystem::path home_;
    pid_t pid_ = -1;
    std::string problem_;
};
