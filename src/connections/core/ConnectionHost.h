#pragma once
#include <cstdint>

class OrventDevices;

// What the connections need of the main window controller. The controller implements it; tests
// use a fake. Light operations may be called from any thread.
class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;
    // Lights found by the last discovery, 0 to 5.
    virtual std::int32_t nNumberOfDevices() const = 0;
    // The light slot object of slot 0-4 (it exists whether or not a light is attached); null for
    // any other slot.
    virtual OrventDevices* aoOrventDevices(int slot) = 0;
    // Sets each connection's Active box and switches it on or off from the registry's Selected and
    // Enabled flags (main thread).
    virtual void RestoreConnections() = 0;
    // Titles the manual page's Connect button (main thread).
    virtual void UpdateConnectButtonOnManual() = 0;
    // Stores every slot's ConnectionCode list and the muted state (main thread).
    virtual void SaveDeviceAppConfiguration() = 0;
    // Remembers the light last chosen on any page, so the next page shown chooses it too.
    virtual void SetnLastSelectedDeviceIndex(std::int32_t slot) = 0;
    // Has the connection manager start the headset hub's listener thread, unless it runs already
    // (main thread).
    virtual void ConnectToDexaServerAndListen() = 0;
};

// A host without lights, for a process-wide set created before the main window installs its own.
class NoLightsHost final : public ConnectionHost {
public:
    std::int32_t nNumberOfDevices() const override { return 0; }
    OrventDevices* aoOrventDevices(int) override { return nullptr; }
    void RestoreConnections() override {}
    void UpdateConnectButtonOnManual() override {}
    void SaveDeviceAppConfiguration() override {}
    void SetnLastSelectedDeviceIndex(std::int32_t) override {}
    void ConnectToDexaServerAndListen() override {}
};
