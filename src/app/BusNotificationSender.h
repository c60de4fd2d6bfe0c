#pragma once
#include <memory>

#include "services/zoombridge/DistributedNotificationSender.h"

namespace vantle_wire {
class DistributedNotificationCenter;
}

// Posts the application's distributed notifications on the session bus, in the bridge's format.
// Main thread only.
class BusNotificationSender final : public DistributedNotificationSender {
public:
    BusNotificationSender();
    ~BusNotificationSender() override;
    bool post(std::string_view name, const UserInfo& userInfo) override;

private:
    std::unique_ptr<vantle_wire::DistributedNotificationCenter> center_;
};
