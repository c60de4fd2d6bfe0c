/*
 * Supplies the fallback sender, which only logs and reports failure, and the accessor for the
 * process-wide instance held by ProcessWide.
 */
#include "services/zoombridge/DistributedNotificationSender.h"

#include "core/DebugLog.h"
#include "core/ProcessWide.h"

namespace {

class NoSender final : public DistributedNotificationSender {
public:
    bool post(std::string_view name, const UserInfo&) override {
        // Logging the name makes a dropped notification visible, and returning false tells the
        // caller nothing went out.
        sharedDebugLog().WriteToLogFile("DistributedNotificationSender: no bus to post " + std::string(name));
        return false;
    }
};

}  // namespace

std::shared_ptr<DistributedNotificationSender> DistributedNotificationSender::createShared() {
    return std::make_shared<NoSender>();
}

DistributedNotificationSender& sharedDistributedNotificationSender() {
    return ProcessWide<DistributedNotificationSender>::get();
}
