#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The packed reply records the bridge can post in place of a JSON text. They own their texts, so
// an observer may keep one.
struct IMPresenceData {
    bool success = false;
    std::int32_t resultCode = 0;
    std::string resultText;
    std::int32_t presenceStatus = 0;
    bool operator==(const IMPresenceData&) const = default;
};

struct AudioData {
    bool success = false;
    std::int32_t resultCode = 0;
    std::int32_t audioCmd = 0;
    std::string resultText;
    std::string deviceName;
    std::string field6;
    std::string field7;
    bool operator==(const AudioData&) const = default;
};

// What stands under "content" of a notification: nothing (an empty user information), a JSON
// text, or a packed record.
using NotificationContent = std::variant<std::monostate, std::string, IMPresenceData, AudioData>;

// The application's one in-process notification centre (the bridge plug-in posts and observes
// through it). Delivery is synchronous on the posting thread, in the order observers were added.
// Observers may post, add and remove observers while being called; an observer removed during a
// delivery gets nothing more, not even the rest of that delivery.
class InProcessNotificationCenter {
public:
    using Observer = std::function<void(std::string_view name, const NotificationContent& content)>;
    using Token = std::uint64_t;

    // Registers fn for notifications named `name`; returns a token that is never 0.
    Token addObserver(std::string name, Observer fn);
    // Unknown or already removed tokens are ignored.
    void removeObserver(Token token);
    // Calls every observer of `name` before it returns.
    void post(std::string_view name, const NotificationContent& content);
    std::size_t observerCount() const;

    static std::shared_ptr<InProcessNotificationCenter> createShared();

private:
    struct Entry;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

InProcessNotificationCenter& sharedInProcessNotificationCenter();
