/*
 * Checks a binary property list's shape in one iterative walk. run reads the 32-byte trailer and
 * checks the widths and the offset table. It then pops (index, depth) pairs from an explicit
 * stack, and visit checks each object, charging node and byte counts and pushing a container's
 * children. The walk shares the node count, the byte count and one scanned flag per object.
 */
#include "core/BinaryPlistShape.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerBytes = 32;

// Reads an unsigned big-endian integer `bytes` wide; the callers keep the range inside the data.
// For example, bytes 0x01 0x02 give 258.
std::uint64_t bigEndian(std::string_view data, std::size_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

bool validWidth(std::size_t bytes) { return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8; }

class Walk {
public:
    // A list may always hold as many bytes as its own data: only copies made for shared
    // references can take it past the limit.
    Walk(std::string_view data, DocumentLimits limits)
        : data_(data), limits_(limits), byteBudget_(std::max<std::uint64_t>(limits.maxBytes, data.size())) {}

    std::string run() {
        if (data_.size() < kMagic.size() + kTrailerBytes || !data_.starts_with(kMagic))
            return "not a binary list";
        const std::size_t trailer = data_.size() - kTrailerBytes;
        // The trailer as read here: byte 6 is the offset width and byte 7 the reference width.
        // Three 8-byte fields follow: the object count, the top object's index and the offset
        // table's position.
        offsetBytes_ = static_cast<unsigned char>(data_[trailer + 6]);
        refBytes_ = static_cast<unsigned char>(data_[trailer + 7]);
        objects_ = bigEndian(data_, trailer + 8, 8);
        const std::uint64_t top = bigEndian(data_, trailer + 16, 8);
        tableAt_ = bigEndian(data_, trailer + 24, 8);
        if (!validWidth(offsetBytes_) || !validWidth(refBytes_)) return "bad trailer";
        // The table must start after the magic and end before the trailer, with room for every
        // offset: 100 bytes between table and trailer with 2-byte offsets allow at most 50
        // objects.
        if (objects_ == 0 || top >= objects_ || tableAt_ < kMagic.size() || tableAt_ > trailer ||
            objects_ > (trailer - tableAt_) / offsetBytes_)
            return "bad offset table";
        // An explicit stack rather than recursion, so deep nesting cannot exhaust the call stack;
        // the top object starts at depth 1 and counts as one node.
        std::vector<std::pair<std::uint64_t, std::size_t>> open{{top, 1}};
        nodes_ = 1;
        while (!open.empty()) {
            const auto [index, depth] = open.back();
            open.pop_back();
            if (std::string why = visit(index, depth, open); !why.empty()) return why;
        }
        return {};
    }

private:
    // The length that follows a marker whose low nibble is 0xF: an integer object of its own.
    std::optional<std::uint64_t> length(std::size_t& at, unsigned info) {
        // A low nibble below 0xF is the length itself: marker 0x53 is a 3-character ASCII text.
        if (info != 0xF) return info;
        if (at >= tableAt_) return std::nullopt;
        const auto marker = static_cast<unsigned char>(data_[at]);
        // The length must be an integer marker whose width is 1, 2, 4 or 8 bytes (nibble 0 to 3);
        // for example, 0x11 announces a 2-byte length.
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return std::nullopt;
        const std::size_t bytes = std::size_t{1} << (marker & 0xF);
        if (bytes > tableAt_ - at - 1) return std::nullopt;
        const std::uint64_t value = bigEndian(data_, at + 1, bytes);
        at += 1 + bytes;
        return value;
    }

    // Written as a subtraction, so a huge length cannot overflow at + bytes.
    bool fits(std::size_t at, std::uint64_t bytes) const { return at <= tableAt_ && bytes <= tableAt_ - at; }

    // The parser copies a text or data object for every reference to it, so the bytes count once
    // per reference, like the objects do.
    std::string spend(std::uint64_t bytes) {
        // Same subtraction form; bytes_ never passes byteBudget_, so this cannot wrap.
        if (bytes > byteBudget_ - bytes_) return "too many bytes";
        bytes_ += bytes;
        return {};
    }

    // Whether the object's content is seen for the first time: its content is the same for every
    // reference, so it is scanned once.
    bool firstVisit(std::uint64_t index) {
        // The flags are allocated only when the first text object is reached.
        if (scanned_.empty()) scanned_.resize(objects_);
        if (scanned_[index]) return false;
        scanned_[index] = true;
        return true;
    }

    std::string visit(std::uint64_t index, std::size_t depth,
                      std::vector<std::pair<std::uint64_t, std::size_t>>& open) {
        if (index >= objects_) return "reference past the object table";
        const std::uint64_t offset = bigEndian(data_, tableAt_ + index * offsetBytes_, offsetBytes_);
        if (offset < kMagic.size() || offset >= tableAt_) return "object outside the data";
        std::size_t at = offset;
        const auto marker = static_cast<unsigned char>(data_[at++]);
        const unsigned kind = marker >> 4;
        const unsigned info = marker & 0xF;
        switch (kind) {
            case 0x0:  // null, booleans, fill
                return {};
            case 0x1:  // integer
            case 0x2:  // real
                // The width is 2 raised to the low three bits, but any nibble above 4 is refused;
                // nibble 3 means 8 bytes.
                return fits(at, std::uint64_t{1} << (info & 0x7)) && info <= 4 ? "" : "bad number";
            case 0x3:  // date
                return fits(at, 8) ? "" : "bad date";
            case 0x8:  // uid
                return fits(at, info + 1) ? "" : "bad uid";
            case 0x4: {  // data
                const auto n = length(at, info);
                if (!n || !fits(at, *n)) return "bad data";
                return spend(*n);
            }
            case 0x5: {  // ASCII text
                const auto n = length(at, info);
                if (!n || !fits(at, *n)) return "bad text";
                if (std::string why = spend(*n); !why.empty()) return why;
                // The bytes are charged for every reference, while the NUL scan runs once per
                // object.
                if (!firstVisit(index)) return {};
                return data_.substr(at, *n).find('\0') == std::string_view::npos ? "" : "NUL in text";
            }
            case 0x6: {  // UTF-16 text
                const auto n = length(at, info);
                // n is bounded before being doubled, so n * 2 cannot overflow; each UTF-16 unit is
                // two bytes.
                if (!n || *n > tableAt_ / 2 || !fits(at, *n * 2)) return "bad text";
                if (std::string why = spend(*n * 2); !why.empty()) return why;
                if (!firstVisit(index)) return {};
                for (std::uint64_t i = 0; i < *n; ++i)
                    if (bigEndian(data_, at + i * 2, 2) == 0) return "NUL in text";
                return {};
            }
            case 0xA:    // array
            case 0xD: {  // dictionary: keys, then values
                const auto n = length(at, info);
                // A dictionary holds n keys and n values, so 3 entries push 6 references.
                const std::uint64_t refs = n && kind == 0xD ? *n * 2 : n.value_or(0);
                if (!n || *n > tableAt_ || !fits(at, refs * refBytes_)) return "bad container";
                // Depth is checked only at containers; a cycle of containers climbs one level per
                // pass and ends here.
                if (depth > limits_.maxDepth) return "nested too deep";
                // nodes_ is charged for children before they are visited, so a shared reference
                // counts once per referrer.
                if (refs > limits_.maxNodes - nodes_) return "too many objects";
                nodes_ += refs;
                for (std::uint64_t i = 0; i < refs; ++i)
                    open.emplace_back(bigEndian(data_, at + i * refBytes_, refBytes_), depth + 1);
                return {};
            }
            default:
                return "unknown object kind";
        }
    }

    std::string_view data_;
    DocumentLimits limits_;
    std::size_t offsetBytes_ = 0;
    std::size_t refBytes_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t tableAt_ = 0;
    std::size_t nodes_ = 0;
    std::uint64_t byteBudget_ = 0;
    std::uint64_t bytes_ = 0;
    std::vector<bool> scanned_;
};

}  // namespace

std::string BinaryPlistRefusal(std::string_view data, DocumentLimits limits) {
    return Walk(data, limits).run();
}
