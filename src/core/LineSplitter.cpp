/*
 * Gathers bytes in partial_ until a newline moves the finished line to lines_, from which next
 * hands lines out.
 */
#include "core/LineSplitter.h"

bool LineSplitter::append(std::string_view bytes) {
    if (overflowed_) return false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // The bound counts the line built so far, so a line of exactly maxLength bytes is kept.
        // Lines completed before an overflow stay available to next.
        if (partial_.size() + piece.size() > maxLength_) {
            overflowed_ = true;
            partial_.clear();
            return false;
        }
        partial_.append(piece);
        if (end == std::string_view::npos) break;
        lines_.push_back(std::move(partial_));
        partial_.clear();
        bytes.remove_prefix(end + 1);
    }
    return true;
}

std::optional<std::string> LineSplitter::next() {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void LineSplitter::reset() {
    partial_.clear();
    lines_.clear();
    overflowed_ = false;
}
