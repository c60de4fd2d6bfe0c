/*
 * Decodes the shared atomic code into a winning connection, and takes the mark away only from the
 * connection that holds it.
 */
#include "connections/core/PriorityWinner.h"

std::optional<ConnectionId> PriorityWinner::winner() const {
    const int code = code_.load();
    if (code < 0 || code >= static_cast<int>(kConnectionCount)) return std::nullopt;
    return static_cast<ConnectionId>(code);
}

void PriorityWinner::clearIfWinner(ConnectionId id) {
    int expected = codeOf(id);
    code_.compare_exchange_strong(expected, kNone);
}
