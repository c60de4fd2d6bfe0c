#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/MemorySecretStore.h"
#include "core/SecretStore.h"

// Secrets kept as items of the desktop keyring (the freedesktop Secret Service: GNOME Keyring,
// KWallet) in the default collection. One schema for the application; each item carries the
// attributes "connection" and "kind". Values are stored as bytes, so any text survives.
//
// Threads: every keyring call runs on the store's own thread; the caller waits for it at most
// `bound`. A keyring that does not answer in time (a prompt nobody can see, a provider that hangs)
// counts as no keyring for the rest of the run: the call is cancelled, the no-answer notice runs
// once, and from then on values live in memory (persistent() is false).
class KeyringSecretStore final : public SecretStore {
public:
    // The item schema's name.
    static constexpr const char* kSchemaName = "org.signalcast.Signalcast.Secret";
    // How long a caller waits for the keyring.
    static constexpr std::chrono::milliseconds kAnswerBound{5000};

    using Notice = std::function<void()>;
    struct Options {
        // Runs once, at the first save the keyring refuses (no default collection, a cancelled
        // prompt), outside the store's locks.
        Notice failedSave;
        // Runs once when the keyring does not answer within the bound (also while opening).
        Notice noAnswer;
        std::chrono::milliseconds bound = kAnswerBound;
    };

    // Connects to the Secret Service on the session bus. Nothing, with the reason in problem, when
    // no session bus runs, no provider owns (or can be started for) the service's name, or the
    // provider does not answer within the bound.
    static std::shared_ptr<KeyringSecretStore> open(std::string* problem, Options options);
    static std::shared_ptr<KeyringSecretStore> open(std::string* problem = nullptr);

    // Ends the store's thread (a call still waiting on the keyring is cancelled first).
    ~KeyringSecretStore() override;
    KeyringSecretStore(const KeyringSecretStore&) = delete;
    KeyringSecretStore& operator=(const KeyringSecretStore&) = delete;

    std::optional<std::string> load(std::string_view connection, std::string_view kind) override;
    bool save(std::string_view connection, std::string_view kind, std::string_view value) override;
    bool remove(std::string_view connection, std::string_view kind) override;
    // False once the keyring has failed to answer in time.
    bool persistent() const override { return !unanswered_; }
    bool unanswered() const override { return unanswered_; }

private:
    struct Worker;
    using Job = std::function<void(Worker&)>;

    explicit KeyringSecretStore(Options options);
    // Runs job on the store's thread and waits for it; false when the keyring is given up on (now
    // or before): the job may still run, so it keeps its results in state it shares.
    bool call(Job job);
    void giveUp();
    void runOnce(Notice& notice);

    const std::shared_ptr<Worker> worker_;
    const std::chrono::milliseconds bound_;
    std::atomic<bool> unanswered_{false};
    MemorySecretStore memory_;  // the values after the keyring gave up
    std::mutex noticeMutex_;
    Notice failedSave_;
    Notice noAnswer_;
};
