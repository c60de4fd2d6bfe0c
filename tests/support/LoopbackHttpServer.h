#pragma once
// A plain http server of cpp-httplib on 127.0.0.1 on its own thread, for pages a test serves.
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

// httplib's own stop() does nothing until its thread has entered the accept loop, so a stop that
// comes first (a short test on a busy machine) is lost and the join never ends. This one shuts the
// listening socket down, which ends the loop whether it is running yet or not.
class StoppableServer final : public httplib::Server {
public:
    // Ends the accept loop, now or as soon as it starts; answers the socket to close once the
    // loop's thread has ended (closing it earlier could hand its number to another socket first).
    socket_t shutDown() {
        const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) ::shutdown(sock, SHUT_RDWR);
        return sock;
    }
};

// A plain http server on 127.0.0.1 running on its own thread.
class LoopbackServer {
public:
    LoopbackServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }
    ~LoopbackServer() { stop(); }
    void start() {
        // Connections wait in the listening socket's queue until the loop accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void stop() {
        const socket_t sock = server_.shutDown();
        if (thread_.joinable()) thread_.join();
        if (sock != INVALID_SOCKET) ::close(sock);
    }
    httplib::Server& server() { return server_; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    StoppableServer server_;
    int port_ = 0;
    std::thread thread_;
};
