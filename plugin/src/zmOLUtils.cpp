/*
 * Adds three helpers to MyStringUtils: an ellipsis format that keeps the text whole for a negative
 * width, a recursive QObject child search by class, and a lenient JSON-to-int64 reading.
 */
#include "zmOLUtils.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

std::optional<std::string> zmOLUtils::formatByEllipsis(Text text, std::int32_t width) {
    if (text && width < 0) return std::string(*text);
    return MyStringUtils::formatByEllipsis(text, width);
}

void zmOLUtils::GetSubViewOfKind(const QObject* view, const char* kindClass, QList<QObject*>& resultArray) {
    if (!view || !kindClass) return;
    for (QObject* child : view->children()) {
        if (child->inherits(kindClass)) {
            resultArray.append(child);
        } else {
            // Only children that do not match are searched, so a match nested inside another match
            // is not collected.
            GetSubViewOfKind(child, kindClass, resultArray);
        }
    }
}

std::int64_t zmOLUtils::integerValue(const nlohmann::json* value) {
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        // Unsigned values above the int64 maximum are clamped to it rather than wrapped.
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The bound keeps the cast within int64 range; the cast cuts toward zero, so 3.9 gives 3
        // and -3.9 gives -3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(d);  // fractions are cut off
    }
    if (value->is_string()) {
        const std::string& s = value->get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str() + i, &end, 10);
        // Text without leading digits, such as "abc", and out-of-range numbers give 0; " 42x"
        // gives 42.
        if (end == s.c_str() + i || errno == ERANGE) return 0;
        return v;
    }
    return 0;
}
