#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/SettingsKey.h"

// What differs between the status-light blocks of the six grid connections: the key's connection
// word and the statuses in block order, each with the connection status that it serves.
struct StatusLightBlockDescriptor {
    struct Row {
        GridStatus status;              // the status word in the keys
        std::string_view servedStatus;  // the connection status shown with this row's settings
    };
    GridConnection connection;
    std::array<Row, 5> rows{};
    std::size_t rowCount = 0;

    // The row serving a connection status ("Online" the Available row, "DoNotDisturb" the DND row);
    // nothing for "Offline" or a status the block lacks.
    constexpr std::optional<std::size_t> rowForServedStatus(std::string_view status) const {
        for (std::size_t i = 0; i < rowCount; ++i)
            if (rows[i].servedStatus == status) return i;
        return std::nullopt;
    }
    constexpr std::optional<std::size_t> rowOf(GridStatus status) const {
        for (std::size_t i = 0; i < rowCount; ++i)
            if (rows[i].status == status) return i;
        return std::nullopt;
    }
};

// The connection status a status word serves: its own word, except Available and DND.
constexpr std::string_view servedStatusOf(GridStatus s) {
    switch (s) {
        case GridStatus::Available:
            return "Online";
        case GridStatus::DND:
            return "DoNotDisturb";
        default:
            return gridStatusWord(s);
    }
}

// A connection's descriptor, built from the key grammar's status list so the two cannot drift.
constexpr StatusLightBlockDescriptor statusLightBlockDescriptor(GridConnection c) {
    StatusLightBlockDescriptor d{c, {}, 0};
    for (GridStatus s : gridStatuses(c)) d.rows[d.rowCount++] = {s, servedStatusOf(s)};
    return d;
}

inline constexpr StatusLightBlockDescriptor kSfbStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::Sfb);
inline constexpr StatusLightBlockDescriptor kTeamsStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::Teams);
inline constexpr StatusLightBlockDescriptor kCjabStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::Cjab);
inline constexpr StatusLightBlockDescriptor kIvesStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::IVES);
inline constexpr StatusLightBlockDescriptor kDexaStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::DEXA);
inline constexpr StatusLightBlockDescriptor kZoomStatusLightBlock =
    statusLightBlockDescriptor(GridConnection::Zoom);
