/*
 * Prints each of the session's call events on the console's loop. The sink registers with the
 * session when made and unregisters when destroyed, ignores the event arguments and always returns
 * true.
 */
#include "services/headset/CallEventSink.h"

CallEventSink::CallEventSink(ISession& session, CordelEventContext context)
    : session_(session), context_(context) {
    session_.addCallEvents(this);
}

CallEventSink::~CallEventSink() { session_.removeCallEvents(this); }

bool CallEventSink::OnCallStateChanged(const CallStateEventArgs& /*args*/) {
    // The context is copied into the task, so the task never touches this sink.
    context_.loop.post([c = context_] { c.printLine("OnCallStateChanged Session event"); });
    return true;
}

bool CallEventSink::OnCallRequest(const CallRequestEventArgs& /*args*/) {
    context_.loop.post([c = context_] { c.printLine("OnCallRequest Session event"); });
    return true;
}
