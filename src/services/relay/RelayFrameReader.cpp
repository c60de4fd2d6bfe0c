/*
 * Decodes length-prefixed frames: feed() appends incoming bytes to a buffer, peels every complete
 * frame off the front after checking its size bound and UTF-8, and keeps only the unfinished tail
 * for the next call.
 */
#include "services/relay/RelayFrameReader.h"

#include <cstring>

#include "core/Utf8.h"

namespace {

constexpr std::size_t kHeaderBytes = 4;

// Reads a network-order length; for example, the bytes 00 00 01 02 give 258.
std::uint32_t bigEndian(const std::byte* p) {
    return (std::to_integer<std::uint32_t>(p[0]) << 24) | (std::to_integer<std::uint32_t>(p[1]) << 16) |
           (std::to_integer<std::uint32_t>(p[2]) << 8) | std::to_integer<std::uint32_t>(p[3]);
}

}  // namespace

bool RelayFrameReader::feed(std::span<const std::byte> bytes, std::vector<std::string>& messages) {
    if (broken()) return false;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    // at marks the first unconsumed byte, and a full header is needed before a frame's size is
    // known.
    while (buffer_.size() - at >= kHeaderBytes) {
        const std::uint32_t length = bigEndian(buffer_.data() + at);
        // The bound is checked before the body arrives, so an oversized length breaks the stream
        // at once instead of being buffered.
        if (length > kMaxFrameBytes) {
            error_ = "frame of " + std::to_string(length) + " bytes is above the limit";
            break;
        }
        // An incomplete body stays buffered; for example, header 00 00 00 05 with three body bytes
        // leaves all seven bytes pending.
        if (buffer_.size() - at - kHeaderBytes < length) break;
        std::string text(length, '\0');
        if (length > 0) std::memcpy(text.data(), buffer_.data() + at + kHeaderBytes, length);
        if (!IsValidUtf8(text)) {
            error_ = "frame is not UTF-8 text";
            break;
        }
        messages.push_back(std::move(text));
        at += kHeaderBytes + length;
    }
    // Messages completed earlier in this call stay in messages. The buffer is dropped because
    // nothing after a break can be framed.
    if (broken()) {
        buffer_.clear();
        return false;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}
