#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// Cuts a byte stream from another process into lines ('\n' ends a line, never part of it), each at
// most maxLength bytes. A line that grows past the bound spoils the stream: nothing more is taken.
class LineSplitter {
public:
    explicit LineSplitter(std::size_t maxLength) : maxLength_(maxLength) {}

    // Takes more bytes; false once a line has grown past the bound (then and ever after).
    bool append(std::string_view bytes);
    // The next complete line, oldest first; nothing when none is complete.
    std::optional<std::string> next();
    bool overflowed() const { return overflowed_; }
    // Forgets every byte taken so far (a new stream begins).
    void reset();

private:
    const std::size_t maxLength_;
    std::string partial_;
    std::deque<std::string> lines_;
    bool overflowed_ = false;
};
