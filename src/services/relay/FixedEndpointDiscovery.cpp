/*
 * Reports the given endpoint synchronously inside start(), whatever service type is asked for, and
 * never fails.
 */
#include "services/relay/FixedEndpointDiscovery.h"

bool FixedEndpointDiscovery::start(const std::string& /*serviceType*/, Events& events) {
    events.serviceFound(endpoint_);
    return true;
}
