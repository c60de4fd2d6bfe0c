#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/Patience.h"

// The serving end of a relay link for tests: listens on a loopback port, accepts one link at a
// time and writes raw bytes or framed messages to it.
class RelayTestServer {
public:
    // Listens on `address` ("127.0.0.1" or "::1") at a free port; port() is 0 when that failed.
    explicit RelayTestServer(const std::string& address = "127.0.0.1");
    ~RelayTestServer();
    RelayTestServer(const RelayTestServer&) = delete;
    RelayTestServer& operator=(const RelayTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the next link; false when none came in time.
    bool accept(std::chrono::milliseconds timeout = kPatience);
    bool connected() const { return link_ >= 0; }
    // Writes to the current link; false when it is gone.
    bool sendBytes(std::string_view bytes);
    bool sendMessage(std::string_view text) { return sendBytes(frame(text)); }
    // Closes the current link.
    void closeLink();
    // Whether the peer closed the current link within the time.
    bool peerClosed(std::chrono::milliseconds timeout = kPatience);

    // A message with its 4-byte big-endian length in front.
    static std::string frame(std::string_view text);
    static std::string lengthPrefix(std::uint32_t length);

private:
    int listener_ = -1;
    int link_ = -1;
    std::uint16_t port_ = 0;
};
