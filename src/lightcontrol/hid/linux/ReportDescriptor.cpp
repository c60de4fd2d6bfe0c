#include "lightcontrol/hid/linux/ReportDescriptor.h"

#include <cstddef>

namespace hid {

namespace {

// Item prefix: bits 0-1 size code, bits 2-3 type, bits 4-7 tag.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeLocal = 2;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagUsage = 0x0;
constexpr std::uint32_t kCollectionApplication = 0x01;

}  // namespace

std::optional<std::uint32_t> primaryUsageOf(std::span<const std::uint8_t> descriptor) {
    std::optional<std::uint32_t> firstUsage;  // first Usage since the last main item
    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // Long item: prefix, data size, long tag, then the data.
            if (pos + 1 >= descriptor.size()) return std::nullopt;
            const std::size_t next = pos + 3 + descriptor[pos + 1];
            if (next > descriptor.size()) return std::nullopt;
            pos = next;
            continue;
        }
        const std::size_t sizeCode = prefix & 0x03u;
        const std::size_t size = sizeCode == 3 ? 4 : sizeCode;
        const std::uint8_t type = (prefix >> 2) & 0x03u;
        const std::uint8_t tag = prefix >> 4;
        if (pos + 1 + size > descriptor.size()) return std::nullopt;
        std::uint32_t data = 0;
        for (std::size_t i = 0; i < size; ++i)
            data |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        if (type == kTypeLocal && tag == kTagUsage) {
            if (!firstUsage) firstUsage = data & 0xFFFFu;
        } else if (type == kTypeMain) {
            if (tag == kTagCollection && data == kCollectionApplication) return firstUsage;
            // Every main item consumes the local items before it.
            firstUsage.reset();
        }
    }
    return std::nullopt;
}

}  // namespace hid
