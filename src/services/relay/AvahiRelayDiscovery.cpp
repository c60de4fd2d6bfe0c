/*
 * Browses for one DNS-SD service type through an Avahi client that runs on its own threaded poll,
 * resolves each instance it finds, and reports local instances, removals and failures to the
 * Events receiver. start() builds the poll and the client. Once the client reports it is running,
 * onClientState creates the single browser, onBrowse starts a one-shot resolver for each new
 * instance, and onResolved turns a resolved instance into a RelayEndpoint. The free functions
 * below are the C callbacks, and each casts its user-data pointer back to the object. resolving_
 * and found_ tie the resolver outcomes together, so a failure is reported only when every
 * outstanding resolve has failed.
 */
#include "services/relay/AvahiRelayDiscovery.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <cstdint>

#include "core/SystemLog.h"

namespace {

// Avahi hands back the `this` that start() gave avahi_client_new, so the object must outlive the
// client, which stop() frees.
void clientCallback(AvahiClient* client, AvahiClientState state, void* self) {
    static_cast<AvahiRelayDiscovery*>(self)->onClientState(client, state);
}

// Gets the client from the browser so onBrowse can start resolvers and read error codes on it.
void browseCallback(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                    AvahiLookupResultFlags /*flags*/, void* self) {
    static_cast<AvahiRelayDiscovery*>(self)->onBrowse(avahi_service_browser_get_client(browser), interface,
                                                      protocol, event, name, type, domain);
}

void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                     AvahiResolverEvent event, const char* name, const char* /*type*/, const char* /*domain*/,
                     const char* hostName, const AvahiAddress* address, std::uint16_t port,
                     AvahiStringList* /*txt*/, AvahiLookupResultFlags flags, void* self) {
    static_cast<AvahiRelayDiscovery*>(self)->onResolved(interface, protocol, event, name, hostName, address,
                                                        port, static_cast<unsigned>(flags));
    // Each resolver answers once, so it is freed here right after its result is passed on;
    // onBrowse keeps no pointer to it.
    avahi_service_resolver_free(resolver);
}

// Avahi can pass null strings, and building a std::string from null is undefined, so null becomes
// an empty string.
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

// Calling stop() first makes start() repeatable: an earlier poll and client are torn down, and the
// counters are reset before any callback of the new client can run.
bool AvahiRelayDiscovery::start(const std::string& serviceType, Events& events) {
    stop();
    events_ = &events;
    serviceType_ = serviceType;
    resolving_ = 0;
    found_ = false;
    poll_ = avahi_threaded_poll_new();
    if (!poll_) {
        log_.write("Relay discovery: cannot make the Avahi poll");
        return false;
    }
    int error = 0;
    // The callback may already run inside avahi_client_new (and create the browser).
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientCallback, this, &error);
    // AVAHI_CLIENT_NO_FAIL lets creation succeed while the daemon is absent, so a null here means
    // the client could not be made at all; stop() then frees the poll made above.
    if (!client_) {
        log_.write("Relay discovery: cannot make the Avahi client: " + text(avahi_strerror(error)));
        stop();
        return false;
    }
    // The poll thread starts only after the client exists, so until here any state callback ran on
    // the calling thread.
    if (avahi_threaded_poll_start(poll_) < 0) {
        log_.write("Relay discovery: cannot start the Avahi poll");
        stop();
        return false;
    }
    return true;
}

// Stopping the threaded poll first joins its thread, so no callback runs during the frees below or
// touches events_ after it is cleared.
void AvahiRelayDiscovery::stop() {
    if (poll_) avahi_threaded_poll_stop(poll_);
    // Freeing the client frees its browser and resolvers too.
    browser_ = nullptr;
    if (client_) avahi_client_free(client_);
    client_ = nullptr;
    if (poll_) avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    events_ = nullptr;
}

// Only a RUNNING client gets a browser, and a client failure becomes a discovery failure; other
// states, such as connecting, are ignored.
void AvahiRelayDiscovery::onClientState(AvahiClient* client, int state) {
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            // RUNNING can be reported more than once, and this guard keeps the object at a single
            // browser.
            if (browser_) return;
            browser_ =
                avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType_.c_str(),
                                          nullptr, static_cast<AvahiLookupFlags>(0), browseCallback, this);
            // A browser that cannot be made is reported with the client's error text, prefixed so
            // the reason differs from a plain client failure.
            if (!browser_ && events_)
                events_->discoveryFailed("cannot browse: " +
                                         text(avahi_strerror(avahi_client_errno(client))));
            return;
        case AVAHI_CLIENT_FAILURE:
            if (events_) events_->discoveryFailed(text(avahi_strerror(avahi_client_errno(client))));
            return;
        default:
            return;
    }
}

// Each NEW instance is counted before its resolver is created, so resolveFailed, which decrements,
// stays balanced even when creation fails at once.
void AvahiRelayDiscovery::onBrowse(AvahiClient* client, int interface, int protocol, int event,
                                   const char* name, const char* type, const char* domain) {
    if (!events_) return;
    switch (event) {
        case AVAHI_BROWSER_NEW:
            ++resolving_;
            if (!avahi_service_resolver_new(client, interface, protocol, name, type, domain,
                                            AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                            resolveCallback, this))
                resolveFailed(text(name), text(avahi_strerror(avahi_client_errno(client))));
            return;
        // Removal carries the interface and protocol, because the same name may still be present
        // on others.
        case AVAHI_BROWSER_REMOVE:
            events_->serviceRemoved(text(name), interface, protocol);
            return;
        case AVAHI_BROWSER_FAILURE:
            events_->discoveryFailed("browsing failed: " + text(avahi_strerror(avahi_client_errno(client))));
            return;
        default:
            return;
    }
}

// Example: two instances appear, so resolving_ is 2. The first fails and leaves 1 with only a log
// line. The second fails, reaching 0 with found_ false, so discoveryFailed fires. After any
// instance was found, later failures are only logged.
void AvahiRelayDiscovery::resolveFailed(const std::string& name, const std::string& why) {
    log_.write("Relay discovery: cannot resolve " + name + ": " + why);
    // With nothing else to wait for, browsing starts again (after the client's pause) so that the
    // service is resolved anew.
    if (--resolving_ == 0 && !found_ && events_) events_->discoveryFailed("cannot resolve " + name);
}

// Runs on the poll thread when a resolver answers; an answer other than FOUND, or one without an
// address, counts as a failed resolve.
void AvahiRelayDiscovery::onResolved(int interface, int protocol, int event, const char* name,
                                     const char* hostName, const void* address, std::uint16_t port,
                                     unsigned flags) {
    if (!events_) return;
    if (event != AVAHI_RESOLVER_FOUND || !address) {
        resolveFailed(text(name), text(avahi_strerror(avahi_client_errno(client_))));
        return;
    }
    // A successful answer is no longer outstanding, whether or not the check below accepts it.
    --resolving_;
    // Only the relay client on this computer may set our status.
    if ((flags & AVAHI_LOOKUP_RESULT_LOCAL) == 0) {
        log_.write("Relay discovery: ignored " + text(name) + " of another host (" + text(hostName) + ")");
        return;
    }
    // Zero-filled and sized by Avahi for the longest numeric address, so the printed text is
    // terminated.
    char buffer[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(buffer, sizeof buffer, static_cast<const AvahiAddress*>(address));
    // Setting found_ keeps later failed resolves from reporting a discovery failure.
    found_ = true;
    events_->serviceFound(RelayEndpoint{text(name), buffer, port, interface, protocol});
}
