#pragma once
#include <optional>
#include <string_view>

// The Teams status for a presence word, matched case-sensitively: the five statuses stand for
// themselves; IdleOnline and BeRightBack show as "Away", IdleBusy as "Busy", None as "Offline".
// Any other word answers nothing: the status and busy flag stay as they are.
std::optional<std::string_view> TeamsStatusForUserStatus(std::string_view userStatus);
