#pragma once
#include "services/headset/CordelEventContext.h"
#include "services/headset/CordelSdk.h"

// The session manager's call and device states: the ones that matter go to the bridge. Adds
// itself to the manager when made and removes itself when it goes.
class SessionManagerEventSink final : public ISessionManagerEvents {
public:
    SessionManagerEventSink(ISessionManager& manager, CordelEventContext context);
    ~SessionManagerEventSink() override;
    SessionManagerEventSink(const SessionManagerEventSink&) = delete;
    SessionManagerEventSink& operator=(const SessionManagerEventSink&) = delete;

    // 7, 13: incoming; 6, 14: in progress; 8, 15, 30, 31: ended; others only printed.
    bool OnCallStateChanged(const CallStateEventArgs& args) override;
    // 1: attached; 2: detached; others only printed.
    bool OnDeviceStateChanged(const DeviceStateEventArgs& args) override;

private:
    ISessionManager& manager_;
    CordelEventContext context_;
};
