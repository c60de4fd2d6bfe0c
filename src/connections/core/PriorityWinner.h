#pragma once
#include <atomic>
#include <optional>

#include "connections/core/ConnectionTable.h"

// The one connection that carries the high-priority mark, or none. Kept as one value for all
// seven connections so a new winner replaces the old one in a single step: a light update on
// another thread sees the old winner or the new one, never a moment without either.
class PriorityWinner {
public:
    std::optional<ConnectionId> winner() const;
    bool isWinner(ConnectionId id) const { return code_.load() == codeOf(id); }
    // Makes id the winner (nothing: no winner).
    void setWinner(std::optional<ConnectionId> id) { code_.store(id ? codeOf(*id) : kNone); }
    // Takes the mark from id when id holds it; another winner keeps it.
    void clearIfWinner(ConnectionId id);

private:
    static constexpr int kNone = -1;
    static int codeOf(ConnectionId id) { return static_cast<int>(id); }
    std::atomic<int> code_{kNone};
};
