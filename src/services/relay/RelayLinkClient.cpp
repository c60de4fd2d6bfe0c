/*
 * Runs a background thread that finds the relay service through a RelayDiscovery, connects to it
 * over TCP, and hands each framed message to the delegate. It starts over after a growing pause
 * whenever a step fails or the link drops. Discovery events reach the thread through a
 * mutex-guarded queue and an eventfd: push() queues an event and writes to the eventfd, and the
 * thread's poll() calls wake on it. The same eventfd lets stop() cut short any wait, including
 * connecting and reading. The thread owns the socket, the discovery's start and stop, and every
 * delegate call.
 */
#include "services/relay/RelayLinkClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "core/SystemLog.h"
#include "services/relay/RelayFrameReader.h"

namespace {

constexpr std::size_t kMaxIdentifierLength = 15;
constexpr std::size_t kReadChunk = 4096;

// Owns a descriptor so that every early return in connectTo closes the socket; release() hands it
// to the caller, and run() closes it after the link ends.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Example: 0.3 ms left gives 1, and a passed deadline gives 0, so callers can treat 0 as expired.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    // Rounded up: a wait never ends before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

// If eventfd fails, wakeFd_ stays at -1 and start() refuses to run.
RelayLinkClient::RelayLinkClient(std::optional<std::string> protocolIdentifier,
                                 std::shared_ptr<RelayDiscovery> discovery, SystemLog& log, Options options)
    : identifier_(std::move(protocolIdentifier)),
      discovery_(std::move(discovery)),
      log_(log),
      options_(options),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RelayLinkClient::~RelayLinkClient() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Accepts 1 to 15 ASCII letters, digits or hyphens; run() builds the service type from it, so
// "abc" becomes "_abc._tcp".
bool RelayLinkClient::IsValidProtocolIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > kMaxIdentifierLength) return false;
    return std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool RelayLinkClient::start() {
    // A thread that stopped itself from a delegate call stays joinable, so start() also fails
    // until the owner's stop() joins it.
    if (thread_.joinable()) return false;
    if (!identifier_ || !IsValidProtocolIdentifier(*identifier_)) {
        log_.write(identifier_ ? "Relay link: the protocol identifier is not a service name; not browsing"
                               : "Relay link: no protocol identifier; not browsing");
        return false;
    }
    if (!discovery_ || wakeFd_ < 0) {
        log_.write("Relay link: cannot browse (no discovery or no wake-up descriptor)");
        return false;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return true;
}

void RelayLinkClient::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    // request_stop alone would not end a blocked poll(); the wake makes it return so the loop sees
    // the request.
    wake();
    // A delegate call that stops its own client only asks; the owner's stop or destruction joins.
    if (thread_.get_id() == std::this_thread::get_id()) return;
    // The joined jthread is replaced by an empty one so that start() can run again.
    thread_.join();
    thread_ = std::jthread();
}

// The lock guards only the queue, and the wake comes after it is released so the thread can take
// the event at once.
void RelayLinkClient::push(Event event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    wake();
}

// Each write adds one to the eventfd counter, and one read in waitForWake clears it, so several
// wakes before the thread looks collapse into one.
void RelayLinkClient::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

std::optional<RelayLinkClient::Event> RelayLinkClient::nextEvent() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

// Polls the wake descriptor and, unless fd is -1, fd too. It returns true only when a wake
// arrived. fdReady is set when fd reported anything, including an error or hang-up. A timeout of
// -1 waits without limit, and a timeout or poll error returns false.
bool RelayLinkClient::waitForWake(int fd, short fdEvents, int timeoutMs, bool& fdReady) {
    std::array<pollfd, 2> fds{pollfd{wakeFd_, POLLIN, 0}, pollfd{fd, fdEvents, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    fdReady = false;
    int n;
    do {
        n = ::poll(fds.data(), count, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    if (count == 2 && fds[1].revents != 0) fdReady = true;
    if (fds[0].revents & POLLIN) {
        std::uint64_t value;
        (void)!::read(wakeFd_, &value, sizeof value);
        return true;
    }
    return false;
}

// Sleeps for up to delay but returns early on stop; other wakes, such as queued discovery events,
// only restart the wait with the time left.
void RelayLinkClient::pause(std::chrono::milliseconds delay, const std::stop_token& stop) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    bool ready;
    while (!stop.stop_requested()) {
        const int left = millisecondsLeft(deadline);
        if (left == 0) return;
        (void)waitForWake(-1, 0, left, ready);
    }
}

void RelayLinkClient::run(std::stop_token stop) {
    // start() already checked the identifier, so it is present here and forms a valid type.
    const std::string serviceType = "_" + *identifier_ + "._tcp";
    std::chrono::milliseconds backoff = options_.initialBackoff;
    // Each failure pauses, then doubles the next pause up to maxBackoff; with 1 s and 8 s the
    // pauses run 1, 2, 4, 8, 8 s. A successful connection resets it.
    const auto later = [&] {
        pause(backoff, stop);
        backoff = std::min(backoff * 2, options_.maxBackoff);
    };
    while (!stop.stop_requested()) {
        {
            // Events left from the last round are dropped, so a stale Found or Removed cannot act
            // on the new browse.
            std::lock_guard lock(mutex_);
            events_.clear();
        }
        // *this receives the discovery's events, and some may already arrive before start returns.
        if (!discovery_->start(serviceType, *this)) {
            log_.write("Relay link: cannot browse for " + serviceType);
            later();
            continue;
        }
        const std::optional<RelayEndpoint> endpoint = waitForService(stop);
        if (!endpoint) {
            // Discovery is stopped on every path before pausing, so the next round starts fresh
            // and no events queue up in between.
            discovery_->stop();
            if (!stop.stop_requested()) later();
            continue;
        }
        std::string error;
        const int fd = connectTo(*endpoint, stop, error);
        if (fd < 0) {
            discovery_->stop();
            // A connect cut short by stop is neither logged nor retried.
            if (stop.stop_requested()) break;
            log_.write("Relay link: cannot connect to " + endpoint->name + ": " + error);
            later();
            continue;
        }
        // Delegate calls run on this thread, so a delegate that calls stop() only requests the
        // stop.
        if (delegate_) delegate_->clientDidConnectToServer(*this, endpoint->name);
        backoff = options_.initialBackoff;
        const std::string reason = readLink(fd, *endpoint, stop);
        ::close(fd);
        discovery_->stop();
        // readLink returns an empty reason when stopped, and the loop leaves before logging it.
        if (stop.stop_requested()) break;
        log_.write("Relay link: lost " + endpoint->name + ": " + reason);
        if (delegate_) delegate_->clientDidDisconnectFromServer(*this, endpoint->name, reason);
        later();
    }
    // A stop of a discovery that is already stopped is harmless; this one makes sure nothing
    // arrives after run returns.
    discovery_->stop();
}

// Returns the first Found in the queue, or nothing on a Failed or on stop; Removed events seen
// before a Found are dropped.
std::optional<RelayEndpoint> RelayLinkClient::waitForService(const std::stop_token& stop) {
    bool ready;
    while (!stop.stop_requested()) {
        while (auto event = nextEvent()) {
            if (auto* found = std::get_if<Found>(&*event)) return found->endpoint;
            if (auto* failed = std::get_if<Failed>(&*event)) {
                log_.write("Relay link: browsing failed: " + failed->reason);
                return std::nullopt;
            }
        }
        (void)waitForWake(-1, 0, -1, ready);
    }
    return std::nullopt;
}

// Only a numeric host and port are accepted, so no name lookup blocks the thread, and the first
// result is used. Returns an owned descriptor, or -1 with error set; error stays empty when stop
// cut the wait.
int RelayLinkClient::connectTo(const RelayEndpoint& endpoint, const std::stop_token& stop,
                               std::string& error) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(endpoint.port);
    if (const int rc = ::getaddrinfo(endpoint.address.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "bad address " + endpoint.address + " (" + ::gai_strerror(rc) + ")";
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> info(found, &::freeaddrinfo);
    sockaddr_storage address{};
    std::memcpy(&address, info->ai_addr, info->ai_addrlen);
    // A link-local IPv6 address needs the interface it was found on as its scope, or connect
    // cannot tell which link to use.
    if (info->ai_family == AF_INET6 && endpoint.interfaceIndex > 0) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr))
            v6->sin6_scope_id = static_cast<std::uint32_t>(endpoint.interfaceIndex);
    }
    // Non-blocking, so the wake descriptor and the timeout can cut the connect wait short.
    FdCloser sock(::socket(info->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int fd = sock.get();
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), info->ai_addrlen) != 0) {
        // EINPROGRESS is the normal reply of a non-blocking connect, and completion then shows as
        // writability.
        if (errno != EINPROGRESS) {
            error = std::strerror(errno);
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + options_.connectTimeout;
        bool ready = false;
        // Wakes from queued events only go round the loop again, while the fixed deadline bounds
        // the whole wait.
        while (!ready) {
            if (stop.stop_requested()) return -1;
            const int left = millisecondsLeft(deadline);
            if (left == 0) {
                error = "timed out";
                return -1;
            }
            (void)waitForWake(fd, POLLOUT, left, ready);
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        // Writability only says the attempt ended; SO_ERROR tells success from a failure such as
        // ECONNREFUSED.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
            error = std::strerror(soError != 0 ? soError : errno);
            return -1;
        }
    }
    return sock.release();
}

// Reads until the link ends and returns why: empty on stop, otherwise a reason for the log and the
// delegate.
std::string RelayLinkClient::readLink(int fd, const RelayEndpoint& server, const std::stop_token& stop) {
    RelayFrameReader reader;
    std::vector<std::string> messages;
    std::array<std::byte, kReadChunk> chunk;
    // Set while a message is unfinished: a peer that stops in the middle of one is as good as gone.
    constexpr auto kNoFrame = std::chrono::steady_clock::time_point::max();
    auto frameDeadline = kNoFrame;
    while (!stop.stop_requested()) {
        bool readable = false;
        // With no unfinished message it waits without limit; otherwise it waits only until
        // frameDeadline.
        const int timeoutMs = frameDeadline == kNoFrame ? -1 : millisecondsLeft(frameDeadline);
        if (waitForWake(fd, POLLIN, timeoutMs, readable)) {
            // Only the instance the link was found on counts: the same name may come and go on
            // other interfaces or protocols.
            while (auto event = nextEvent())
                if (auto* removed = std::get_if<Removed>(&*event);
                    removed && removed->name == server.name &&
                    removed->interfaceIndex == server.interfaceIndex && removed->protocol == server.protocol)
                    return "the service was removed";
            if (stop.stop_requested()) return {};
        }
        // Nothing to read, so a wake or the frame deadline ended the wait.
        if (!readable) {
            if (frameDeadline != kNoFrame && millisecondsLeft(frameDeadline) == 0)
                return "stalled in the middle of a message";
            continue;
        }
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            // Readiness without data on the non-blocking socket just waits again.
            if (errno == EAGAIN || errno == EINTR) continue;
            return std::strerror(errno);
        }
        // Zero bytes marks the end of the stream, and buffered bytes mean a message was cut off.
        if (n == 0)
            return reader.pending() > 0 ? "closed in the middle of a message" : "closed by the server";
        const bool wasPending = reader.pending() > 0;
        messages.clear();
        const bool intact = reader.feed(std::span(chunk.data(), static_cast<std::size_t>(n)), messages);
        for (const std::string& text : messages) {
            // Stop is checked between messages, so a stop requested by the delegate takes effect
            // before the next delivery.
            if (stop.stop_requested()) return {};
            if (delegate_) delegate_->clientDidReceiveData(*this, text, server.name);
        }
        // Messages completed before a broken frame have already been delivered above when the link
        // is dropped.
        if (!intact) return reader.error();
        // The bound runs from the start of the unfinished message, not from its last byte.
        if (reader.pending() == 0)
            frameDeadline = kNoFrame;
        else if (!wasPending || !messages.empty())
            frameDeadline = std::chrono::steady_clock::now() + options_.frameTimeout;
    }
    return {};
}
