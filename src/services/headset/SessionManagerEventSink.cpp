/*
 * Receives the session manager's call and device state changes and hands the work to the context's
 * loop: each handler posts a task that prints a line and, for the listed states, calls the bridge,
 * then returns true at once. The constructor registers the sink with the manager and the
 * destructor unregisters it, so the manager must outlive the sink.
 */
#include "services/headset/SessionManagerEventSink.h"

SessionManagerEventSink::SessionManagerEventSink(ISessionManager& manager, CordelEventContext context)
    : manager_(manager), context_(context) {
    manager_.addSessionManagerEvents(this);
}

SessionManagerEventSink::~SessionManagerEventSink() { manager_.removeSessionManagerEvents(this); }

bool SessionManagerEventSink::OnCallStateChanged(const CallStateEventArgs& args) {
    // The task captures copies of the context and the state value, not this or args, so it stays
    // valid after the handler has returned.
    context_.loop.post([c = context_, state = args.callState] {
        c.printLine("-------- OnCallStateChanged Session Manager event ------- ");
        switch (state) {
            case 7:
            case 13:
                c.bridge.callIncoming();
                return;
            case 6:
            case 14:
                c.bridge.callOngoing();
                return;
            case 8:
            case 15:
            case 30:
            case 31:
                c.bridge.callEnded();
                return;
            default:
                return;
        }
    });
    return true;
}

bool SessionManagerEventSink::OnDeviceStateChanged(const DeviceStateEventArgs& args) {
    context_.loop.post([c = context_, state = args.deviceState] {
        c.printLine("-------- OnDeviceStateChanged Session Manager event --------");
        if (state == 1) {
            c.printLine("$$$$$ USB Attached $$$$$$");
            c.bridge.isAttached();
        } else if (state == 2) {
            c.printLine("$$$$$ USB detAttached $$$$$$");
            c.bridge.isDetached();
        }
    });
    return true;
}
