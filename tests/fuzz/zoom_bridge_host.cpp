// A Zoom client's presence message at the host's end of the bridge, where the plug-in hands it on
// as the text that came: the user status read from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/zoombridge/ZoomUserStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)ZoomUserStatusForContent(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
