#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vantle/Vantle.h"

namespace vantle_wire {
class DistributedNotificationCenter;
}

// The plug-in's side of its host: the host's in-process centre and system log (installed by
// vantle_init), and the one session-bus centre the plug-in's objects share while any of them lives.
class PluginHost {
public:
    using Observer = std::function<void(const VantleContent* content)>;

    // Copies the callbacks; false for a null host, a missing callback or another ABI version.
    static bool install(const VantleHostV1* host);
    static bool installed();

    static void post(const char* name, const VantleContent& content);
    // Posts a JSON text under "content"; no text posts an empty user information.
    static void postText(const char* name, const std::optional<std::string>& text);
    static std::uint64_t addObserver(const char* name, Observer observer);
    static void removeObserver(std::uint64_t token);
    static void log(const std::string& line);

    // The session-bus centre, made on first use and gone with its last holder.
    static std::shared_ptr<vantle_wire::DistributedNotificationCenter> wire();
};

// A text's content view (valid while text lives).
VantleContent TextContent(const std::optional<std::string>& text);
// The text of a content, when it is one.
std::optional<std::string> ContentText(const VantleContent* content);
// The user information as a log line shows it.
std::string DescribeContent(const VantleContent* content);
