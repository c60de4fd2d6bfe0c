/*
 * Publishes DNS-SD records through the host's avahi-daemon so that tests can make relay services
 * appear and disappear. publish adds a full service record set and publishUnresolvable adds only a
 * PTR record. Both pass a callback to publishWith, which drops any earlier publication and sets up
 * a fresh threaded poll, client and entry group. It then runs the callback and commits under the
 * poll lock, and waits until the daemon reports the group established. withdraw tears everything
 * down, stopping the poll thread first, so one publisher can publish again, for example on a new
 * port.
 */
#include "connections/relay/AvahiTestPublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/defs.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "support/Patience.h"

namespace {

// Client and group state changes are ignored here; publishWith polls the group's state instead.
void ignoreClient(AvahiClient*, AvahiClientState, void*) {}
void ignoreGroup(AvahiEntryGroup*, AvahiEntryGroupState, void*) {}

}  // namespace

bool AvahiTestPublisher::publish(const std::string& name, const std::string& type, std::uint16_t port,
                                 std::string& problem, int interfaceIndex) {
    return publishWith(
        [&](AvahiEntryGroup* group) {
            // AVAHI_PROTO_UNSPEC publishes for both IPv4 and IPv6, and an interface index of -1 is
            // AVAHI_IF_UNSPEC, meaning every interface. The null domain and host take the daemon's
            // defaults, and the final nullptr ends an empty TXT list.
            return avahi_entry_group_add_service(group, interfaceIndex, AVAHI_PROTO_UNSPEC,
                                                 static_cast<AvahiPublishFlags>(0), name.c_str(),
                                                 type.c_str(), nullptr, nullptr, port, nullptr);
        },
        problem);
}

bool AvahiTestPublisher::publishUnresolvable(const std::string& name, const std::string& type,
                                             std::string& problem) {
    // The pointer "<type>.local" -> "<name>.<type>.local" in DNS wire form, with no SRV or TXT behind it.
    std::vector<std::uint8_t> target;
    std::istringstream labels(name + "." + type + ".local");
    // Each dot-separated label becomes a length byte followed by its bytes. For "Relay Test" of
    // "_ivesrelay._tcp" that gives 10 "Relay Test", 10 "_ivesrelay", 4 "_tcp", 5 "local", then the
    // closing zero byte.
    for (std::string label; std::getline(labels, label, '.');) {
        target.push_back(static_cast<std::uint8_t>(label.size()));
        target.insert(target.end(), label.begin(), label.end());
    }
    target.push_back(0);
    const std::string pointer = type + ".local";
    return publishWith(
        [&](AvahiEntryGroup* group) {
            return avahi_entry_group_add_record(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                static_cast<AvahiPublishFlags>(0), pointer.c_str(),
                                                AVAHI_DNS_CLASS_IN, AVAHI_DNS_TYPE_PTR, AVAHI_DEFAULT_TTL,
                                                target.data(), target.size());
        },
        problem);
}

bool AvahiTestPublisher::publishWith(const std::function<int(AvahiEntryGroup*)>& add, std::string& problem) {
    // Drops any earlier publication, so calling publish twice replaces the first service rather
    // than adding a second one.
    withdraw();
    poll_ = avahi_threaded_poll_new();
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0), ignoreClient,
                               nullptr, &error);
    if (!client_) {
        problem = std::string("publisher client: ") + avahi_strerror(error);
        return false;
    }
    // The poll thread is already running when the group is made, so each call into the client from
    // this thread holds the poll lock.
    avahi_threaded_poll_start(poll_);
    avahi_threaded_poll_lock(poll_);
    group_ = avahi_entry_group_new(client_, ignoreGroup, nullptr);
    // A group that cannot be made counts as failure -1, and nothing is committed.
    const int rc = group_ ? add(group_) : -1;
    const int committed = rc == 0 ? avahi_entry_group_commit(group_) : rc;
    avahi_threaded_poll_unlock(poll_);
    if (committed != 0) {
        // The client's last error number explains both a failed add and a failed commit.
        problem = std::string("publishing: ") + avahi_strerror(avahi_client_errno(client_));
        return false;
    }
    // The daemon probes a name before it establishes it, so this polls the group's state every 20
    // ms for up to kPatience.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        avahi_threaded_poll_lock(poll_);
        const int state = avahi_entry_group_get_state(group_);
        avahi_threaded_poll_unlock(poll_);
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) return true;
        // A collision or failure will not turn into established, so it stops waiting at once.
        if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem = "the service was not established";
    return false;
}

void AvahiTestPublisher::withdraw() {
    // The poll thread is stopped before the client is freed, so no callback runs during teardown.
    // Freeing the client also frees its entry groups, which is why group_ is only cleared.
    if (poll_) avahi_threaded_poll_stop(poll_);
    group_ = nullptr;
    if (client_) avahi_client_free(client_);
    client_ = nullptr;
    if (poll_) avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
}
