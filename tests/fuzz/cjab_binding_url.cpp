// The Cisco Jabber HTTP binding URL the user types: whether the password may go there, and the
// script that hands it to the page, whose literals must read back as the values they carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "connections/cjab/CjabBindingUrl.h"
#include "connections/cjab/CjabPageBridge.h"
#include "core/Utf8.h"
#include "services/http/CurlLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept loaded, so each URL check does not load and unload libcurl.
    static const CurlLibrary::Use curl = CurlLibrary::acquire();
    const std::string url(reinterpret_cast<const char*>(data), size);
    (void)IsCjabBindingUrlAllowed(url);

    const std::string script = CjabSignInScript({"user", "pass\"word", "domain", url});
    for (const char c : script)
        if (c < 0x20 || c > 0x7E || c == '<' || c == '>' || c == '&') std::abort();
    constexpr std::string_view kCall = "InitializeCredentials(";
    if (script.rfind(kCall, 0) != 0 || script.back() != ')') std::abort();
    const std::string arguments = "[" + script.substr(kCall.size(), script.size() - kCall.size() - 1) + "]";
    const nlohmann::json values = nlohmann::json::parse(arguments, nullptr, false);
    if (!values.is_array() || values.size() != 4 || values[1] != "pass\"word") std::abort();
    if (IsValidUtf8(url) && values[3] != url) std::abort();
    return 0;
}
