#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes binary property lists ("bplist00") object by object, for tests that need shapes no
// ordinary writer produces: shared references, cycles, deep nesting, NUL characters in texts.
// Objects are numbered in the order they are added; references use two bytes.
class BinaryPlistBuilder {
public:
    std::size_t ascii(const std::string& text) { return add(marker(0x5, text.size()) + text); }
    std::size_t utf16(const std::u16string& text) {
        std::string bytes;
        for (const char16_t unit : text)
            bytes += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
        return add(marker(0x6, text.size()) + bytes);
    }
    std::size_t array(const std::vector<std::size_t>& items) {
        return add(marker(0xA, items.size()) + refs(items));
    }
    std::size_t dictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) {
        return add(marker(0xD, keys.size()) + refs(keys) + refs(values));
    }
    // A placeholder filled in later (for cycles): the object number it will have.
    std::size_t next() const { return objects_.size(); }

    std::string build(std::size_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects_) {
            offsets.push_back(out.size());
            out += o;
        }
        const std::uint64_t table = out.size();
        for (const auto offset : offsets) out += bigEndian(offset, 8);
        out += std::string(6, '\0');
        out += {char(8), char(2)};
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

private:
    static std::string bigEndian(std::uint64_t value, int bytes) {
        std::string out(static_cast<std::size_t>(bytes), '\0');
        for (int i = bytes - 1; i >= 0; --i, value >>= 8)
            out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        return out;
    }
    static std::string marker(unsigned kind, std::size_t count) {
        if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
        return std::string(1, static_cast<char>((kind << 4) | 0xF)) + char(0x13) + bigEndian(count, 8);
    }
    static std::string refs(const std::vector<std::size_t>& items) {
        std::string out;
        for (const auto item : items) out += bigEndian(item, 2);
        return out;
    }
    std::size_t add(std::string object) {
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }

    std::vector<std::string> objects_;
};

// Arrays of `width` references to the next level, `levels` deep: a few hundred bytes that a parser
// copying every reference expands to width^levels nodes. Under `key` of a dictionary when given.
inline std::string SharedReferencesPlist(std::size_t width, std::size_t levels, const std::string& key = "") {
    BinaryPlistBuilder b;
    std::size_t below = b.ascii("x");
    for (std::size_t i = 0; i < levels; ++i) below = b.array(std::vector<std::size_t>(width, below));
    if (key.empty()) return b.build(below);
    const std::size_t k = b.ascii(key);
    return b.build(b.dictionary({k}, {below}));
}

// An XML property list of `depth` nested arrays, under `key` of a dictionary when given.
inline std::string DeepXmlPlist(std::size_t depth, const std::string& key = "") {
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    if (!key.empty()) out += "<dict><key>" + key + "</key>";
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    if (!key.empty()) out += "</dict>";
    return out + "</plist>";
}
