/*
 * Parses property lists in two checks: before libplist sees the bytes, a binary list goes through
 * BinaryPlistRefusal and an XML one through a NUL search and XmlWithinLimits; after parsing,
 * treeRefusal walks the tree once for node count, depth and NUL inside texts and keys. readFile
 * reads a regular file in blocks up to maxBytes and passes the bytes to parse. Each refusal goes
 * through refuse, which fills the optional reason and returns nothing.
 */
#include "core/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "core/BinaryPlistShape.h"
#include "core/XmlNesting.h"

namespace {

// Returns nullopt so each call site can return the refusal directly as an empty optional.
std::nullopt_t refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// Why the parsed tree is not used (empty when it is): beyond the limits or a text holding a NUL
// character. Walked without recursion.
std::string treeRefusal(plist_t root, DocumentLimits limits) {
    // The root is depth 1 and depth is checked only on arrays and dictionaries, so with maxDepth 2
    // an array inside an array passes and a third level is refused.
    std::vector<std::pair<plist_t, std::size_t>> open{{root, 1}};
    std::size_t nodes = 0;
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (++nodes > limits.maxNodes) return "too many nodes";
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_STRING || type == PLIST_KEY) {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The length from plist_get_string_ptr lets memchr find a NUL inside the text, not
            // only at its end.
            if (text && std::memchr(text, '\0', length)) return "NUL in text";
        }
        if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth > limits.maxDepth) return "nested too deep";
        if (type == PLIST_ARRAY) {
            const std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i)
                if (plist_t child = plist_array_get_item(node, i)) open.emplace_back(child, depth + 1);
        } else if (type == PLIST_DICT) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                plist_t child = nullptr;
                plist_dict_next_item(node, it, nullptr, &child);
                if (!child) break;
                open.emplace_back(child, depth + 1);
            }
            std::free(it);
        }
    }
    return {};
}

}  // namespace

std::optional<PropertyList> PropertyList::parse(std::string_view data, std::string* why,
                                                DocumentLimits limits) {
    // libplist takes a 32-bit length, so larger data is refused before the cast below.
    if (data.empty() || data.size() > UINT32_MAX) return refuse(why, "empty or too large");
    const bool binary = data.starts_with("bplist");
    if (binary) {
        if (std::string reason = BinaryPlistRefusal(data, limits); !reason.empty())
            return refuse(why, std::move(reason));
    } else {
        // A NUL byte has no place in an XML document.
        if (data.find('\0') != std::string_view::npos) return refuse(why, "NUL in text");
        // The <plist> element around the value is one more level and one more element.
        if (!XmlWithinLimits(data, {limits.maxDepth + 1, limits.maxNodes + 1}))
            return refuse(why, "nested too deep or too many nodes");
    }
    plist_t root = nullptr;
    const auto length = static_cast<std::uint32_t>(data.size());
    if (binary)
        plist_from_bin(data.data(), length, &root);
    else
        plist_from_xml(data.data(), length, &root);
    if (!root) return refuse(why, "not a property list");
    // Wrapping before the tree check lets the deleter free the tree when the check refuses it.
    PropertyList list(root, binary);
    if (std::string reason = treeRefusal(root, limits); !reason.empty())
        return refuse(why, std::move(reason));
    return list;
}

std::optional<PropertyList> PropertyList::readFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                   std::string* why, DocumentLimits limits,
                                                   std::string* bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return refuse(why, "no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return refuse(why, "cannot open the file");
    std::string data;
    char buffer[8192];
    // Read up to the limit rather than trusting the size the file had a moment ago.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > maxBytes) return refuse(why, "file too large");
    }
    if (in.bad()) return refuse(why, "cannot read the file");
    auto list = parse(data, why, limits);
    // The bytes are handed back even when parse refused them.
    if (bytes) *bytes = std::move(data);
    return list;
}

std::optional<std::string> PropertyList::text(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) return std::nullopt;
    return std::string(text, length);
}

std::optional<std::string> PropertyList::text(plist_t dictionary, const char* key) {
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return std::nullopt;
    return text(plist_dict_get_item(dictionary, key));
}
