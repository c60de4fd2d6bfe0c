#pragma once
#include "services/headset/CordelEventContext.h"
#include "services/headset/CordelSdk.h"

// The active device's listener events: the base states are printed, attach and detach go to the
// bridge. The SDK client adds it to the device's listener and removes it.
class DeviceListenerEventSink final : public IDeviceListenerCallback {
public:
    explicit DeviceListenerEventSink(CordelEventContext context);
    ~DeviceListenerEventSink() = default;

    void onHeadsetButtonPressed(const DeviceListenerEventArgs& args) override;
    void onHeadsetStateChanged(const DeviceListenerEventArgs& args) override;
    void onBaseButtonPressed(const DeviceListenerEventArgs& args) override;
    // 20: incoming; 21: ended; 23: ongoing; printed only, the status does not change.
    void onBaseStateChanged(const DeviceListenerEventArgs& args) override;
    void onATDStateChanged(const DeviceListenerEventArgs& args) override;
    void onDeviceAttached() override;
    void onDeviceDetached() override;

private:
    void print(const char* line);

    CordelEventContext context_;
};
