#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;

// Publishes one service through the avahi-daemon of this host, as the relay client does.
class AvahiTestPublisher {
public:
    AvahiTestPublisher() = default;
    ~AvahiTestPublisher() { withdraw(); }
    AvahiTestPublisher(const AvahiTestPublisher&) = delete;
    AvahiTestPublisher& operator=(const AvahiTestPublisher&) = delete;

    // Publishes `name` of `type` at `port`, on one interface (its index) or all (-1), and waits until
    // the daemon has established it.
    bool publish(const std::string& name, const std::string& type, std::uint16_t port, std::string& problem,
                 int interfaceIndex = -1);
    // Publishes only the browse record of `name`: browsers find it, resolving it fails.
    bool publishUnresolvable(const std::string& name, const std::string& type, std::string& problem);
    // Removes what was published.
    void withdraw();

private:
    // Runs `add` on a new entry group, commits it and waits until the daemon has established it.
    bool publishWith(const std::function<int(AvahiEntryGroup*)>& add, std::string& problem);

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};
