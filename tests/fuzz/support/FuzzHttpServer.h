#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "services/http/CurlLibrary.h"
#include "support/LoopbackHttpServer.h"

// A plain http server on 127.0.0.1 that answers every request with the reply set last, so a
// client reads the fuzzer's bytes through its own requests and transport. One per fuzz process;
// it keeps libcurl loaded, so a request does not load and unload it each time.
class FuzzHttpServer {
public:
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    static FuzzHttpServer& shared();
    void answer(Reply reply);
    std::string base() const { return server_.base(); }

private:
    FuzzHttpServer();

    CurlLibrary::Use curl_;
    LoopbackServer server_;
    std::mutex mutex_;
    Reply reply_;
};
