/*
 * Maps a presence word to a Teams status by a linear, case-sensitive search of a fixed ten-pair
 * table; an unknown word gives nullopt.
 */
#include "connections/teams/TeamsStatusWords.h"

#include <array>
#include <utility>

std::optional<std::string_view> TeamsStatusForUserStatus(std::string_view userStatus) {
    // Each returned view points into this static table, so it stays valid for the program's whole
    // run.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTable{{
        {"OnCall", "OnCall"},
        {"Online", "Online"},
        {"Away", "Away"},
        {"IdleOnline", "Away"},
        {"BeRightBack", "Away"},
        {"Busy", "Busy"},
        {"IdleBusy", "Busy"},
        {"DoNotDisturb", "DoNotDisturb"},
        {"Offline", "Offline"},
        {"None", "Offline"},
    }};
    for (const auto& [word, status] : kTable)
        if (word == userStatus) return status;
    return std::nullopt;
}
