#pragma once
#include "services/headset/CordelEventContext.h"
#include "services/headset/CordelSdk.h"

// The session's call events: only printed. Adds itself to the session when made and removes
// itself when it goes.
class CallEventSink final : public ICallEvents {
public:
    CallEventSink(ISession& session, CordelEventContext context);
    ~CallEventSink() override;
    CallEventSink(const CallEventSink&) = delete;
    CallEventSink& operator=(const CallEventSink&) = delete;

    bool OnCallStateChanged(const CallStateEventArgs& args) override;
    bool OnCallRequest(const CallRequestEventArgs& args) override;

private:
    ISession& session_;
    CordelEventContext context_;
};
