#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/SecretStore.h"

typedef struct _SecretService SecretService;

// Secrets kept as items of the desktop keyring (the freedesktop Secret Service: GNOME Keyring,
// KWallet) in the default collection. One schema for the application; each item carries the
// attributes "connection" and "kind". Values are stored as bytes, so any text survives.
class KeyringSecretStore final : public SecretStore {
public:
    // The item schema's name.
    static constexpr const char* kSchemaName = "org.signalcast.Signalcast.Secret";

    using Notice = std::function<void()>;

    // Connects to the Secret Service on the session bus. Nothing, with the reason in problem, when
    // no session bus runs or no provider owns (or can be started for) the service's name. A keyring
    // that answers may still refuse to store (no default collection, a cancelled prompt): the
    // notice, when given, runs once, at the first save that fails, outside the store's lock.
    static std::shared_ptr<KeyringSecretStore> open(std::string* problem = nullptr,
                                                    Notice failedSaveNotice = {});

    ~KeyringSecretStore() override;
    KeyringSecretStore(const KeyringSecretStore&) = delete;
    KeyringSecretStore& operator=(const KeyringSecretStore&) = delete;

    std::optional<std::string> load(std::string_view connection, std::string_view kind) override;
    bool save(std::string_view connection, std::string_view kind, std::string_view value) override;
    bool remove(std::string_view connection, std::string_view kind) override;
    bool persistent() const override { return true; }

private:
    KeyringSecretStore(SecretService* service, Notice failedSaveNotice);

    SecretService* const service_;  // owned reference
    std::mutex noticeMutex_;
    Notice notice_;
};
