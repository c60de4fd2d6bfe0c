// JSON from servers and peers (UCWA, Graph, token and update replies, relay messages): the bounded
// reader must refuse or accept without crashing, and whatever it accepts must be safe to walk
// and to write out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/BoundedJson.h"
#include "core/LogExcerpt.h"
#include "core/MyStringUtils.h"
#include "services/webservices/UcwaJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)LogExcerpt(text);
    const nlohmann::json json = ParseBoundedJson(text);
    if (json.is_discarded()) return 0;
    (void)UcwaText(json, {"_embedded", "me", "_links", "presence", "href"});
    (void)UcwaText(json, {"availability"});
    (void)json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    (void)MyStringUtils::toJSONData(json);
    return 0;
}
