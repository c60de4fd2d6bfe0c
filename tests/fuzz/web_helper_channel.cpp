// The channel between the program and its web helper, read the same way at both ends: bytes cut
// into bounded lines, each line read as a JSON object whose "op" names the message. The messages
// are then handled by Qt classes that read each member with a type check; a refused navigation of
// the Cisco Jabber page is decoded here, as the program's page host does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "connections/cjab/CjabPageBridge.h"
#include "core/BoundedJson.h"
#include "core/LineSplitter.h"
#include "core/WebHelperChannel.h"

namespace {

constexpr std::string_view kPage = "file:///usr/share/signalcast/cjab/CiscoJabber_WebAPI.html";

void readLines(LineSplitter& lines) {
    while (const auto line = lines.next()) {
        const nlohmann::json message = ParseBoundedJson(*line);
        if (message.is_discarded() || !message.is_object()) continue;
        const auto op = message.find(webchannel::kOp);
        if (op == message.end() || !op->is_string() || *op != webchannel::kCjabRefused) continue;
        const auto url = message.find("url");
        if (url != message.end() && url->is_string())
            (void)decideCjabNavigation(kPage, url->get_ref<const std::string&>());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the reads the stream arrives in (a pipe gives any split).
    const std::size_t chunk = data[0] + 1u;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    LineSplitter lines(webchannel::kMaxLine);
    // A bound the fuzzer's inputs can reach, so the end of an overlong line is exercised too.
    LineSplitter shortLines(64);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::string_view piece = bytes.substr(at, chunk);
        if (lines.append(piece)) readLines(lines);
        if (shortLines.append(piece)) readLines(shortLines);
    }
    return 0;
}
