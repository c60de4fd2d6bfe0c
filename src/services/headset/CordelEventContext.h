#pragma once
#include <ostream>
#include <string>

#include "services/headset/CordelBridge.h"
#include "services/headset/CordelRunLoop.h"

// What the event sinks work with. The SDK may call a sink on a thread of its own: the sink hands
// the event to the hub thread's run loop, so the printing, the bridge and the light updates run
// on the hub thread while it pumps.
struct CordelEventContext {
    CordelRunLoop& loop;
    CordelBridge& bridge;
    std::ostream& out;

    void printLine(const std::string& line) const { out << line << std::endl; }
};
