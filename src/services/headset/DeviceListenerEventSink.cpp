/*
 * Implements the SDK's device listener callbacks by posting each event to the hub run loop.
 * Printing and bridge calls therefore run on the hub thread, whichever thread the SDK calls from.
 * Only attach and detach reach the bridge; the other events only print.
 */
#include "services/headset/DeviceListenerEventSink.h"

DeviceListenerEventSink::DeviceListenerEventSink(CordelEventContext context) : context_(context) {
    // This line is printed at once on the constructing thread, not posted.
    context_.printLine("DeviceListenerEventSink constructor");
}

void DeviceListenerEventSink::print(const char* line) {
    // The copied context holds only references. The callers here pass string literals, which
    // outlive the posted work.
    context_.loop.post([c = context_, line] { c.printLine(line); });
}

void DeviceListenerEventSink::onHeadsetButtonPressed(const DeviceListenerEventArgs& /*args*/) {
    print("onHeadsetButtonPressed Device Listener event");
}

void DeviceListenerEventSink::onHeadsetStateChanged(const DeviceListenerEventArgs& /*args*/) {
    print("**** ZUB WA- onHeadsetStateChanged Device Listener event");
}

void DeviceListenerEventSink::onBaseButtonPressed(const DeviceListenerEventArgs& /*args*/) {
    print("onBaseButtonPressed Device Listener event");
}

void DeviceListenerEventSink::onBaseStateChanged(const DeviceListenerEventArgs& args) {
    // baseState is copied because args may not outlive the callback. States 20, 21 and 23 each add
    // one more line.
    context_.loop.post([c = context_, state = args.baseState] {
        c.printLine("**** ZUB - onBaseStateChanged Device Listener event");
        if (state == 20) c.printLine("**** ZUB WOW - INCOMING event");
        if (state == 21) c.printLine("**** ZUB WOW - ENDED event");
        if (state == 23) c.printLine("**** ZUB WOW - ONGOING event");
    });
}

void DeviceListenerEventSink::onATDStateChanged(const DeviceListenerEventArgs& /*args*/) {
    print("onATDStateChanged Device Listener event");
}

void DeviceListenerEventSink::onDeviceAttached() {
    context_.loop.post([c = context_] { c.bridge.isAttached(); });
}

void DeviceListenerEventSink::onDeviceDetached() {
    context_.loop.post([c = context_] { c.bridge.isDetached(); });
}
