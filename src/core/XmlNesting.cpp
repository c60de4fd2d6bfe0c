#include "core/XmlNesting.h"

namespace {

// The position just past the end marker that closes a construct opened at from, or npos.
std::size_t pastMarker(std::string_view text, std::size_t from, std::string_view marker) {
    const std::size_t at = text.find(marker, from);
    return at == std::string_view::npos ? at : at + marker.size();
}

// The position of the '>' that ends the tag opened at from, skipping quoted attribute values.
std::size_t tagEnd(std::string_view text, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool XmlWithinLimits(std::string_view text, DocumentLimits limits) {
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        std::size_t next;
        if (rest.starts_with("<!--")) {
            next = pastMarker(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = pastMarker(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            next = pastMarker(text, pos + 2, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            if (rest.starts_with("</") && depth > 0) --depth;
            next = pastMarker(text, pos + 2, ">");
        } else {
            const std::size_t end = tagEnd(text, pos + 1);
            if (++elements > limits.maxNodes || depth + 1 > limits.maxDepth) return false;
            if (end == std::string_view::npos) return true;  // cut off: the parser refuses it
            if (text[end - 1] != '/') ++depth;
            next = end + 1;
        }
        if (next == std::string_view::npos) return true;  // cut off: the parser refuses it
        pos = next;
    }
    return true;
}
