#include "FuzzHttpServer.h"

FuzzHttpServer& FuzzHttpServer::shared() {
    static FuzzHttpServer server;
    return server;
}

FuzzHttpServer::FuzzHttpServer() : curl_(CurlLibrary::acquire()) {
    const auto handler = [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        response.status = reply_.status;
        // cpp-httplib leaves out a header whose value could not stand in one.
        for (const auto& [name, value] : reply_.headers) response.set_header(name, value);
        // As the services label their JSON; cpp-httplib compresses a bare "application/json" for a
        // client that takes it, which would cost more than the rest of a run.
        response.set_content(reply_.body, "application/json; charset=utf-8");
    };
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
    server_.start();
}

void FuzzHttpServer::answer(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}
