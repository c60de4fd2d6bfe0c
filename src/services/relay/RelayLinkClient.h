#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "services/relay/RelayDiscovery.h"

class SystemLog;

// The receiving end of the video-relay client's link. Made for the relay client's protocol
// identifier, it browses "_<identifier>._tcp", connects to the first service found on this host
// and hands each message (JSON text, see RelayFrameReader) to its delegate. A lost link, a peer
// that stops in the middle of a message for longer than frameTimeout, or the service removed from
// the interface and protocol the link was found on is reported, and the client browses again after
// a pause that doubles from initialBackoff up to maxBackoff.
//
// Threads: the client runs one thread of its own from start() to stop(); every delegate call comes
// on that thread. start() and stop() are for one controlling thread, never for a delegate call.
class RelayLinkClient final : private RelayDiscovery::Events {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void clientDidConnectToServer(RelayLinkClient& client, const std::string& server) = 0;
        virtual void clientDidDisconnectFromServer(RelayLinkClient& client, const std::string& server,
                                                   const std::string& error) = 0;
        virtual void clientDidReceiveData(RelayLinkClient& client, const std::string& text,
                                          const std::string& server) = 0;
    };

    struct Options {
        std::chrono::milliseconds initialBackoff{1000};
        std::chrono::milliseconds maxBackoff{30000};
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds frameTimeout{30000};
    };

    RelayLinkClient(std::optional<std::string> protocolIdentifier, std::shared_ptr<RelayDiscovery> discovery,
                    SystemLog& log, Options options);
    RelayLinkClient(std::optional<std::string> protocolIdentifier, std::shared_ptr<RelayDiscovery> discovery,
                    SystemLog& log)
        : RelayLinkClient(std::move(protocolIdentifier), std::move(discovery), log, Options{}) {}
    // Stops the client.
    ~RelayLinkClient() override;
    RelayLinkClient(const RelayLinkClient&) = delete;
    RelayLinkClient& operator=(const RelayLinkClient&) = delete;

    // Set before start(); the delegate must outlive the client's thread (stop() ends it).
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    // Starts browsing. False, with one system-log line, when the identifier is missing or not a
    // DNS-SD service label; false when already started.
    bool start();
    // Ends the thread and the link and waits for it; no delegate call follows. Idempotent.
    void stop();
    bool running() const { return thread_.joinable(); }

    // 1 to 15 characters of ASCII letters, digits and "-".
    static bool IsValidProtocolIdentifier(std::string_view identifier);
    const std::optional<std::string>& protocolIdentifier() const { return identifier_; }

private:
    struct Found {
        RelayEndpoint endpoint;
    };
    struct Removed {
        std::string name;
        int interfaceIndex;
        int protocol;
    };
    struct Failed {
        std::string reason;
    };
    using Event = std::variant<Found, Removed, Failed>;

    void serviceFound(const RelayEndpoint& endpoint) override { push(Found{endpoint}); }
    void serviceRemoved(const std::string& name, int interfaceIndex, int protocol) override {
        push(Removed{name, interfaceIndex, protocol});
    }
    void discoveryFailed(const std::string& reason) override { push(Failed{reason}); }
    void push(Event event);
    void wake();
    // Waits until woken, `fd` (when not -1) shows one of `fdEvents`, or the time is up; true when
    // woken.
    bool waitForWake(int fd, short fdEvents, int timeoutMs, bool& fdReady);
    std::optional<Event> nextEvent();

    void run(std::stop_token stop);
    std::optional<RelayEndpoint> waitForService(const std::stop_token& stop);
    int connectTo(const RelayEndpoint& endpoint, const std::stop_token& stop, std::string& error);
    // Reads the link until it ends; the reason it ended (empty when stopped).
    std::string readLink(int fd, const RelayEndpoint& server, const std::stop_token& stop);
    void pause(std::chrono::milliseconds delay, const std::stop_token& stop);

    std::optional<std::string> identifier_;
    std::shared_ptr<RelayDiscovery> discovery_;
    SystemLog& log_;
    Options options_;
    Delegate* delegate_ = nullptr;
    int wakeFd_ = -1;

    std::mutex mutex_;
    std::deque<Event> events_;
    std::jthread thread_;
};
