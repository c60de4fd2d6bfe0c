#pragma once
#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/DocumentLimits.h"

// A property list read from a file another program writes (XML or binary "bplist00"). The data
// is checked before libplist parses it and the tree is walked once after, so a hostile file ends
// in a refusal rather than a crash or an exhausted memory: nesting and the number of nodes stay
// within the limits, binary shared references cannot multiply the tree, and a text or key that
// holds a NUL character makes the whole file bad.
class PropertyList {
public:
    // The list, or nothing with the reason in *why.
    static std::optional<PropertyList> parse(std::string_view data, std::string* why = nullptr,
                                             DocumentLimits limits = {});
    // The same for a regular file of at most maxBytes bytes; its bytes go to *bytes when asked.
    static std::optional<PropertyList> readFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                std::string* why = nullptr, DocumentLimits limits = {},
                                                std::string* bytes = nullptr);

    plist_t root() const { return root_.get(); }
    // Whether the data was a binary property list.
    bool binary() const { return binary_; }
    // The node's text, read with its length; nothing for a node that is not a text.
    static std::optional<std::string> text(plist_t node);
    // The text under key in a dictionary node; nothing when absent or not a text.
    static std::optional<std::string> text(plist_t dictionary, const char* key);

private:
    struct Free {
        void operator()(plist_t node) const { plist_free(node); }
    };
    PropertyList(plist_t root, bool binary) : root_(root), binary_(binary) {}

    std::unique_ptr<std::remove_pointer_t<plist_t>, Free> root_;
    bool binary_ = false;
};
