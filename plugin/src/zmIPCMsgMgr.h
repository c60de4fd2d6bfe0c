#pragma once
#include <QVariantMap>
#include <cstdint>
#include <memory>

#include "vantle/Vantle.h"
#include "zmAPIErrorMgr.h"

namespace vantle_wire {
class DistributedNotificationCenter;
}

// The relay: hands the Zoom client's (and its helper's) messages to the host, and forwards the
// host's requests to the client or answers them with the client check's error. Relays from its
// making until it is released; only the owners of the configured bus names are listened to.
class zmIPCMsgMgr final : public zmAPIErrorMgr {
public:
    zmIPCMsgMgr();
    ~zmIPCMsgMgr() override;
    zmIPCMsgMgr(const zmIPCMsgMgr&) = delete;
    zmIPCMsgMgr& operator=(const zmIPCMsgMgr&) = delete;

    void cleanup() {}
    void onZoomClientMessageResponse(const QVariantMap& userInfo);
    void on3rdClientMessageResponse(const VantleContent* content);

    // "commandId" of a message text: a number or a text beginning with one; 0 otherwise.
    static std::int64_t commandIdOf(const std::optional<std::string>& text);

private:
    std::shared_ptr<vantle_wire::DistributedNotificationCenter> wire_;
    std::uint64_t clientObservation_ = 0;
    std::uint64_t hostObservation_ = 0;
    std::uint64_t helperObservation_ = 0;
};
