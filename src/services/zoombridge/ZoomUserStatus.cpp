/*
 * Maps a bridge presence message's content text to a status word: it parses the text as JSON and
 * reads PresenceStatus from the first entry of "data", taking either a JSON integer or a text that
 * holds only a decimal integer.
 */
#include "services/zoombridge/ZoomUserStatus.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/MyStringUtils.h"
#include "services/zoombridge/MyIPC.h"

namespace {

// An integer JSON number, or a text holding only a decimal integer ("2").
std::optional<long long> IntegerReading(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_unsigned()) return std::nullopt;  // beyond every code
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    long long n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The whole text must be consumed: "2" gives 2, while "2a" stops before 'a' and " 2" fails at
    // once, so both give nothing.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return n;
}

}  // namespace

std::string ZoomUserStatusForContent(const std::optional<std::string>& text) {
    const auto parsed = MyStringUtils::toArrayOrNSDictionaryWithData(text);
    // Absent text, a parse failure or JSON that is not an object all give "Offline".
    if (!parsed || !parsed->is_object()) return "Offline";
    const auto data = parsed->find(IPCMsg_Content_Data);
    if (data == parsed->end() || !data->is_array() || data->empty()) return "Offline";
    const nlohmann::json& first = data->front();
    if (!first.is_object()) return "Offline";
    const auto code = first.find("PresenceStatus");
    if (code == first.end()) return "Offline";
    // An unreadable code reads as 0 and falls to the default; 5 has no case either, so both give
    // "Offline".
    switch (IntegerReading(*code).value_or(0)) {
        case 1:
            return "Available";
        case 2:
            return "IncomingCall";
        case 3:
            return "InMeeting";
        case 4:
            return "DoNotDisturb";
        case 6:
            return "Away";
        default:
            return "Offline";
    }
}
