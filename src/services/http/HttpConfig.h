#pragma once
#include <chrono>
#include <string>
#include <vector>

// Where and how a client reaches its servers. Production leaves caFile and connectTo empty.
struct HttpConfig {
    // PEM file of the certificate authorities to trust; empty means the system store.
    std::string caFile;
    // CURLOPT_CONNECT_TO entries ("login.test:443:127.0.0.1:40123"); tests map names to loopback.
    std::vector<std::string> connectTo;
    // Total time a request may take unless the request sets its own.
    std::chrono::milliseconds defaultTimeout{std::chrono::seconds(30)};
    // Time to set up a connection (also bounds streaming downloads, which have no total time-out).
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
};
