#pragma once
#include "services/relay/RelayDiscovery.h"

// A discovery that always finds the one endpoint it was given, at once (tests; a relay client at a
// known address).
class FixedEndpointDiscovery final : public RelayDiscovery {
public:
    explicit FixedEndpointDiscovery(RelayEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
    bool start(const std::string& serviceType, Events& events) override;
    void stop() override {}

private:
    RelayEndpoint endpoint_;
};
