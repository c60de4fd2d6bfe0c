/*
 * Dispatches named notifications to observers in the same process. Entries are shared pointers, so
 * post can copy the matching ones under the mutex and call them after releasing it. removeObserver
 * marks an entry removed and drops it from the list, and post skips marked entries it had already
 * copied.
 */
#include "services/zoombridge/InProcessNotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "core/ProcessWide.h"

struct InProcessNotificationCenter::Entry {
    Token token;
    std::string name;
    Observer fn;
    // This is atomic because post reads it without the mutex while removeObserver may set it from
    // another thread.
    std::atomic<bool> removed{false};
};

InProcessNotificationCenter::Token InProcessNotificationCenter::addObserver(std::string name, Observer fn) {
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->fn = std::move(fn);
    std::lock_guard lock(mutex_);
    // Each registration takes the next counter value under the mutex, so concurrent registrations
    // get different tokens.
    entry->token = next_++;
    entries_.push_back(entry);
    return entry->token;
}

void InProcessNotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [token](const std::shared_ptr<Entry>& e) { return e->token == token; });
    // An unknown or already removed token is ignored.
    if (it == entries_.end()) return;
    (*it)->removed = true;
    entries_.erase(it);
}

void InProcessNotificationCenter::post(std::string_view name, const NotificationContent& content) {
    std::vector<std::shared_ptr<Entry>> receivers;
    {
        std::lock_guard lock(mutex_);
        // Observers added after this snapshot miss this post. Ones removed after it are skipped,
        // though a call already running completes.
        for (const auto& e : entries_)
            if (e->name == name) receivers.push_back(e);
    }
    // No lock while observers run: they may come back into the centre.
    for (const auto& e : receivers)
        if (!e->removed && e->fn) e->fn(name, content);
}

std::size_t InProcessNotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    // Counts observers of all names together.
    return entries_.size();
}

std::shared_ptr<InProcessNotificationCenter> InProcessNotificationCenter::createShared() {
    return std::make_shared<InProcessNotificationCenter>();
}

InProcessNotificationCenter& sharedInProcessNotificationCenter() {
    return ProcessWide<InProcessNotificationCenter>::get();
}
