#include "services/relay/RelayFrameReader.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 4;

std::uint32_t bigEndian(const std::byte* p) {
    return (std::to_integer<std::uint32_t>(p[0]) << 24) | (std::to_integer<std::uint32_t>(p[1]) << 16) |
           (std::to_integer<std::uint32_t>(p[2]) << 8) | std::to_integer<std::uint32_t>(p[3]);
}

}  // namespace

bool RelayFrameReader::feed(std::span<const std::byte> bytes, std::vector<std::string>& messages) {
    if (broken()) return false;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (buffer_.size() - at >= kHeaderBytes) {
        const std::uint32_t length = bigEndian(buffer_.data() + at);
        if (length > kMaxFrameBytes) {
            error_ = "frame of " + std::to_string(length) + " bytes is above the limit";
            break;
        }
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
    if (broken()) {
        buffer_.clear();
        return false;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
