/*
 * Holds secrets in a mutex-guarded map keyed by connection and kind.
 */
#include "core/MemorySecretStore.h"

#include <utility>

MemorySecretStore::MemorySecretStore(Notice firstSaveNotice) : notice_(std::move(firstSaveNotice)) {}

// This store gets no notice, so its saves run no notice.
std::shared_ptr<MemorySecretStore> MemorySecretStore::forUnansweredKeyring() {
    auto store = std::make_shared<MemorySecretStore>();
    store->unanswered_ = true;
    return store;
}

std::string MemorySecretStore::key(std::string_view connection, std::string_view kind) {
    std::string k(connection);
    // The NUL separator keeps ("ab", "c") and ("a", "bc") apart.
    k += '\0';
    k += kind;
    return k;
}

std::optional<std::string> MemorySecretStore::load(std::string_view connection, std::string_view kind) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key(connection, kind));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemorySecretStore::save(std::string_view connection, std::string_view kind, std::string_view value) {
    Notice notice;
    {
        std::lock_guard lock(mutex_);
        values_[key(connection, kind)] = std::string(value);
        // Taking the notice out under the lock means it runs for only one save, even when saves
        // race; later saves find it empty.
        notice = std::exchange(notice_, nullptr);
    }
    if (notice) notice();
    return true;
}

bool MemorySecretStore::remove(std::string_view connection, std::string_view kind) {
    std::lock_guard lock(mutex_);
    values_.erase(key(connection, kind));
    // Removing an absent secret also answers true.
    return true;
}
