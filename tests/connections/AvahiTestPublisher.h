#pragma once
#include <cstdint>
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

    // Publishes `name` of `type` at `port` and waits until the daemon has established it.
    bool publish(const std::string& name, const std::string& type, std::uint16_t port, std::string& problem);
    // Removes the service (the browsers see it go).
    void withdraw();

private:
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};
