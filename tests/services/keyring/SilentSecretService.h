#pragma once
#include <string>

typedef struct _GDBusConnection GDBusConnection;

// A Secret Service provider that owns the service's name on the test's session bus and never
// answers a call: what a keyring waiting on a prompt nobody can see looks like to its clients.
// It runs on a bus connection of its own, whose calls it drops as they arrive.
class SilentSecretService {
public:
    SilentSecretService() = default;
    ~SilentSecretService();
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    // Connects and takes the name; false with the reason in problem() when it cannot.
    bool start();
    const std::string& problem() const { return problem_; }

private:
    GDBusConnection* bus_ = nullptr;
    unsigned filter_ = 0;
    std::string problem_;
};
