#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/SecretStore.h"

// Secrets kept in memory for this run only: for tests, and for a session without a keyring.
// The notice, when given, runs once, at the first save of the run (to tell the user that sign-in
// values will not outlive the run); it runs outside the store's lock.
class MemorySecretStore final : public SecretStore {
public:
    using Notice = std::function<void()>;

    explicit MemorySecretStore(Notice firstSaveNotice = {});
    // In place of a keyring that did not answer in time while it was opened (its notice has told
    // the user already).
    static std::shared_ptr<MemorySecretStore> forUnansweredKeyring();

    std::optional<std::string> load(std::string_view connection, std::string_view kind) override;
    bool save(std::string_view connection, std::string_view kind, std::string_view value) override;
    bool remove(std::string_view connection, std::string_view kind) override;
    bool persistent() const override { return false; }
    bool unanswered() const override { return unanswered_; }

private:
    static std::string key(std::string_view connection, std::string_view kind);

    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> values_;
    Notice notice_;
    bool unanswered_ = false;
};
