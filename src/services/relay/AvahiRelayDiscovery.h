#pragma once
#include <cstdint>
#include <string>

#include "services/relay/RelayDiscovery.h"

class SystemLog;
struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiServiceBrowser;

// Finds the relay service through the Avahi daemon on the system bus. Only services published on
// this host are reported; one of another host is logged and ignored. Events arrive on Avahi's
// threaded-poll thread. start() and stop() are for one thread, never an event's.
class AvahiRelayDiscovery final : public RelayDiscovery {
public:
    explicit AvahiRelayDiscovery(SystemLog& log) : log_(log) {}
    ~AvahiRelayDiscovery() override { stop(); }
    AvahiRelayDiscovery(const AvahiRelayDiscovery&) = delete;
    AvahiRelayDiscovery& operator=(const AvahiRelayDiscovery&) = delete;

    // Waits for the daemon when it is not running yet.
    bool start(const std::string& serviceType, Events& events) override;
    void stop() override;

    // Avahi's callbacks.
    void onClientState(AvahiClient* client, int state);
    void onBrowse(AvahiClient* client, int interface, int protocol, int event, const char* name,
                  const char* type, const char* domain);
    void onResolved(int interface, int protocol, int event, const char* name, const char* hostName,
                    const void* address, std::uint16_t port, unsigned flags);

private:
    SystemLog& log_;
    Events* events_ = nullptr;
    std::string serviceType_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    // Resolves under way and whether one found a service; only touched on the poll thread (and by
    // start() before the poll runs).
    int resolving_ = 0;
    bool found_ = false;

    void resolveFailed(const std::string& name, const std::string& why);
};
