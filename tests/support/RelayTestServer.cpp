/*
 * Opens a listening TCP socket in the constructor and keeps at most one accepted link in link_;
 * accept closes any earlier link before taking the next, and the destructor closes both.
 */
#include "support/RelayTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

RelayTestServer::RelayTestServer(const std::string& address) {
    const bool v6 = address.find(':') != std::string::npos;
    listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    const int on = 1;
    (void)::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Zeroed, so the port in the address is 0 and bind picks a free one, which getsockname then
    // reads back in network byte order.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        if (::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1) return;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1) return;
        length = sizeof *a;
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(listener_, 4) != 0)
        return;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

RelayTestServer::~RelayTestServer() {
    closeLink();
    if (listener_ >= 0) ::close(listener_);
}

bool RelayTestServer::accept(std::chrono::milliseconds timeout) {
    closeLink();
    pollfd p{listener_, POLLIN, 0};
    // Zero is a timeout and -1 an error; only 1 means a link is waiting.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
    link_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return link_ >= 0;
}

bool RelayTestServer::sendBytes(std::string_view bytes) {
    if (link_ < 0) return false;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed link fail instead of raising SIGPIPE, which would
        // end the test program; send may take fewer bytes than given, so the loop goes on with the
        // rest.
        const ssize_t n = ::send(link_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void RelayTestServer::closeLink() {
    if (link_ >= 0) ::close(link_);
    link_ = -1;
}

bool RelayTestServer::peerClosed(std::chrono::milliseconds timeout) {
    if (link_ < 0) return true;
    pollfd p{link_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
    char c;
    // Reads one byte: zero bytes read is the peer's orderly close, a byte of data means the link
    // is still open.
    return ::recv(link_, &c, 1, MSG_DONTWAIT) == 0;
}

std::string RelayTestServer::lengthPrefix(std::uint32_t length) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

std::string RelayTestServer::frame(std::string_view text) {
    return lengthPrefix(static_cast<std::uint32_t>(text.size())) + std::string(text);
}
