// The bytes a relay peer sends: split into frames, each read as a relay message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/relay/IvesMessage.h"
#include "services/relay/RelayFrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RelayFrameReader reader;
    std::vector<std::string> messages;
    // Two feeds, so frames split across reads are exercised too.
    const std::size_t half = size / 2;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    if (reader.feed(std::span(bytes, half), messages))
        reader.feed(std::span(bytes + half, size - half), messages);
    for (const auto& message : messages) (void)IvesMessage::initWithJSONString(message, nullptr);
    return 0;
}
