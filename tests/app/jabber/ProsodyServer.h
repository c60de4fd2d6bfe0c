#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Debian's prosody on 127.0.0.1 with the HTTP binding, in a throw-away configuration (no TLS on
// loopback), for the Cisco Jabber page tests; and a child process with pipes for the second client.
class ProsodyServer {
public:
    explicit ProsodyServer(std::filesystem::path folder);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Starts it and waits until it answers; the reason when it cannot run here.
    std::optional<std::string> start();
    void stop();
    bool registerUser(const std::string& user, const std::string& password);

    static constexpr const char* kDomain = "corp.test";
    int c2sPort() const { return c2sPort_; }
    std::string boshUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_) + "/http-bind"; }
    // A free port on 127.0.0.1 (nothing listens there afterwards).
    static int freePort();

private:
    std::filesystem::path folder_;
    std::filesystem::path config_;
    int c2sPort_ = 0;
    int httpPort_ = 0;
    pid_t pid_ = -1;
};

// A program run with its standard input and output piped to the test.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return pid_ > 0; }
    void send(const std::string& line);
    // The lines printed so far (reads what is there without waiting).
    const std::vector<std::string>& lines();
    bool printed(const std::string& line) { return contains(lines(), line); }
    // Waits for the process to end (bounded), then ends it.
    void finish();

private:
    static bool contains(const std::vector<std::string>& lines, const std::string& line);
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};
