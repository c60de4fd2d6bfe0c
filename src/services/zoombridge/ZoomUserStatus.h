#pragma once
#include <optional>
#include <string>

// The user status word for the content text of a bridge presence message: the first entry of its
// "data" list gives PresenceStatus 1 "Available", 2 "IncomingCall", 3 "InMeeting", 4 "DoNotDisturb",
// 6 "Away"; anything else, and anything unreadable, "Offline".
std::string ZoomUserStatusForContent(const std::optional<std::string>& text);
