#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A network of its own for a DNS-SD test: the test re-runs itself in a new network and mount
// namespace, where only the loopback interface exists, /run is private, and a system bus and an
// avahi-daemon of its own run.
namespace private_avahi {

// Set in the environment of the re-run test.
inline constexpr const char* kInsideVariable = "SIGNALCAST_PRIVATE_AVAHI";

inline bool inside() { return std::getenv(kInsideVariable) != nullptr; }

// Re-runs the current test (by its full name) in the new namespaces and waits for it. Its exit
// code, or nothing with `reason` when this machine does not allow the namespaces.
std::optional<int> rerunCurrentTest(std::string& reason);

// Inside: brings up loopback, the bus and the daemon; stops them when it goes.
class World {
public:
    World() = default;
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    // Before start(): a veth pair `name` (IPv4 `address`, e.g. "10.77.0.1/24") and its peer, so that
    // the daemon serves a second interface besides loopback.
    bool addInterface(const std::string& name, const std::string& address, std::string& problem);
    // Takes an added interface down: the daemon drops what it knew there.
    bool takeDown(const std::string& name);
    // False, with `problem`, when a piece did not come up.
    bool start(const std::filesystem::path& folder, std::string& problem);

private:
    std::vector<std::string> interfaces_{"lo"};
    pid_t bus_ = -1;
    pid_t avahi_ = -1;
};

}  // namespace private_avahi
