#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Posts a notification to other programs on the desktop (the session bus in the application).
// The default instance sends nothing; the composition root installs the real one.
class DistributedNotificationSender {
public:
    using UserInfo = std::map<std::string, std::string>;
    virtual ~DistributedNotificationSender() = default;
    // False when the notification could not be sent.
    virtual bool post(std::string_view name, const UserInfo& userInfo) = 0;

    static std::shared_ptr<DistributedNotificationSender> createShared();
};

DistributedNotificationSender& sharedDistributedNotificationSender();
