#pragma once
// IsValidUtf8, which frames are checked with, lives in core.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Utf8.h"

// Splits the bytes of a relay link into messages.
//
// Framing of the link, as the relay client sends it: every message is a 4-byte length in network
// (big-endian) order followed by exactly that many bytes of UTF-8 JSON text. A length above
// kMaxFrameBytes, or a body that is not UTF-8, is a broken link: the reader stops and the link is
// closed; a frame cut off by the end of the stream is never delivered.
class RelayFrameReader {
public:
    static constexpr std::uint32_t kMaxFrameBytes = 64 * 1024;

    // Takes the next bytes and appends every completed message to `messages`. False once the
    // stream is broken (this call or an earlier one); error() then says why.
    bool feed(std::span<const std::byte> bytes, std::vector<std::string>& messages);
    bool broken() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Bytes of an unfinished frame held.
    std::size_t pending() const { return buffer_.size(); }

private:
    std::vector<std::byte> buffer_;
    std::string error_;
};
