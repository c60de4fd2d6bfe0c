#pragma once
#include <cstdint>
#include <string>

// One relay service as found on this host: its DNS-SD instance name and where to connect.
struct RelayEndpoint {
    std::string name;
    std::string address;     // numeric IPv4 or IPv6 address
    std::uint16_t port = 0;  // host order
    int interfaceIndex = 0;  // interface it was found on (scope of an IPv6 link-local address); 0 when none
    int protocol = -1;       // Avahi protocol it was found on (AVAHI_PROTO_INET, ..._INET6); -1 when none
};

// Finds the relay client's service. Events may arrive on any thread (Avahi: its poll thread), also
// from inside start(); the receiver only queues them.
class RelayDiscovery {
public:
    class Events {
    public:
        virtual ~Events() = default;
        virtual void serviceFound(const RelayEndpoint& endpoint) = 0;
        // The service is gone from one interface and protocol; it may still be on others.
        virtual void serviceRemoved(const std::string& name, int interfaceIndex, int protocol) = 0;
        // Browsing broke down (the daemon went away), or no service found could be resolved: start
        // again later.
        virtual void discoveryFailed(const std::string& reason) = 0;
    };

    virtual ~RelayDiscovery() = default;
    // Begins browsing for `serviceType` (e.g. "_relay._tcp"); false when browsing cannot begin.
    // `events` stays valid until stop() returns.
    virtual bool start(const std::string& serviceType, Events& events) = 0;
    // Ends browsing; no event arrives once it returns. Harmless when not started.
    virtual void stop() = 0;
};
