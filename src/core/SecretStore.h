#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Where sign-in secrets are kept: the desktop keyring when one runs, else memory for this run only.
// A secret is named by the connection's code ("SFB", "CJAB", "TEAMS") and its kind ("signin",
// "refresh-token"). Implementations never log a value. Callable from any thread; calls may block
// for a bounded time (the keyring is a D-Bus service), so keep them off time-critical paths and
// never make them while holding a lock another thread may wait on.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored value; nothing when none is stored or the store cannot be read.
    virtual std::optional<std::string> load(std::string_view connection, std::string_view kind) = 0;
    // Stores value in place of any earlier one; false when it could not be stored.
    virtual bool save(std::string_view connection, std::string_view kind, std::string_view value) = 0;
    // Forgets the value; true when none is stored afterwards (also when there was none).
    virtual bool remove(std::string_view connection, std::string_view kind) = 0;
    // False: values live in memory for this run only (also once a keyring stopped answering).
    virtual bool persistent() const = 0;
    // True when a keyring runs but did not answer in time this run: what it keeps could not be
    // read or written, so a record waiting to move into it stays where it is for a later start.
    virtual bool unanswered() const { return false; }

    // Without an installed store: an in-memory one that tells no one.
    static std::shared_ptr<SecretStore> createShared();
};

// The process-wide store; the composition root installs the keyring or the in-memory store through
// ProcessWide<SecretStore>, tests their own.
SecretStore& sharedSecretStore();
