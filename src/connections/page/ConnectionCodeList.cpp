/*
 * Edits comma-separated connection code lists by substring search; adding treats an empty list or
 * NOAPP as holding no codes.
 */
#include "connections/page/ConnectionCodeList.h"

namespace {

std::string removeAll(std::string_view list, std::string_view part) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = list.find(part); at != std::string_view::npos; at = list.find(part, from)) {
        out.append(list.substr(from, at - from));
        // Matches never overlap because the search resumes past each one; part is never empty
        // here.
        from = at + part.size();
    }
    out.append(list.substr(from));
    return out;
}

}  // namespace

bool CarriesConnectionCode(std::string_view list, std::string_view code) {
    return !list.empty() && !code.empty() && list.find(code) != std::string_view::npos;
}

std::string AddConnectionCode(std::string_view list, std::string_view code) {
    if (list.empty() || list == "NOAPP") return std::string(code);
    if (CarriesConnectionCode(list, code)) return std::string(list);
    std::string out(list);
    out.append(",").append(code);
    return out;
}

std::string RemoveConnectionCode(std::string_view list, std::string_view code) {
    if (code.empty()) return std::string(list);
    const std::string leading = "," + std::string(code);
    const std::string trailing = std::string(code) + ",";
    // The comma goes out with the code: removing B from "A,B,C" drops ",B" to give "A,C", removing
    // A from "A,B" drops "A," to give "B", and a lone "A" becomes empty.
    if (list.find(leading) != std::string_view::npos) return removeAll(list, leading);
    if (list.find(trailing) != std::string_view::npos) return removeAll(list, trailing);
    return removeAll(list, code);
}
