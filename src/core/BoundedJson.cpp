/*
 * Parses in two passes. A SAX pass with LimitCheck counts values and nesting without storing
 * anything and stops at the first breach. Only text that passes is parsed into a value tree,
 * without exceptions.
 */
#include "core/BoundedJson.h"

#include <string>

namespace {

// Walks the text without building anything and stops at the first value past the limits.
class LimitCheck {
public:
    explicit LimitCheck(DocumentLimits limits) : limits_(limits) {}

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(nlohmann::json::number_integer_t) { return value(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return value(); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(nlohmann::json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(); }
    // Keys are not counted; only the values that follow them are.
    bool key(std::string&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    // A syntax error ends the walk with failure, so malformed text is discarded in the first pass.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool value() { return ++nodes_ <= limits_.maxNodes; }
    // A container counts as a value and also raises the depth: "[[1]]" reaches depth 2 and counts
    // 3 values.
    bool open() { return value() && ++depth_ <= limits_.maxDepth; }
    bool close() {
        --depth_;
        return true;
    }

    DocumentLimits limits_;
    std::size_t nodes_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace

nlohmann::json ParseBoundedJson(std::string_view text, DocumentLimits limits) {
    LimitCheck check(limits);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &check))
        return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}
