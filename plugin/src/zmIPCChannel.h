#pragma once
#include <optional>
#include <string>

#include "vantle/Vantle.h"

// The three senders of bridge messages: to the Zoom client and its helper over the session bus,
// and to the host application in process.
class zmIPCChannel {
public:
    static void sendIPCMessageToZoomClient(const std::optional<std::string>& content);
    static void sendIPCMessageTo3rdClient(const std::optional<std::string>& content);
    static void sendIPCMessageToZzhost(const std::optional<std::string>& content);
    // Posts a distributed notification with the given user information entries (string values).
    static void postDistributed(const char* name, const char* key, const std::optional<std::string>& value);
};
