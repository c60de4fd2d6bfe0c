#pragma once
#include <QList>
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "core/MyStringUtils.h"

// The plug-in's text and JSON helpers: the application's MyStringUtils, with the one difference
// that a negative ellipsis length leaves the text as it is.
class zmOLUtils : public MyStringUtils {
public:
    static std::optional<std::string> formatByEllipsis(Text text, std::int32_t width);
    // Collects the children of `view` that inherit `kindClass`, depth first; a matching child is
    // not searched further. Nothing for no view.
    static void GetSubViewOfKind(const QObject* view, const char* kindClass, QList<QObject*>& resultArray);
    // The leading integer of a JSON number or of a text that begins with one ("12abc" 12); 0 else.
    static std::int64_t integerValue(const nlohmann::json* value);
};
