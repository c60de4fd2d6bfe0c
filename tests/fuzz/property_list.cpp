// Property lists other programs write (the relay client's preference file, the Zoom client's
// Info.plist): read, looked up, and written back as the Info.plist editor does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto list = PropertyList::parse(bytes);
    if (!list) return 0;
    (void)PropertyList::text(list->root(), "IVESProtocolId");
    (void)PropertyList::text(list->root(), "CFBundleVersion");
    if (plist_get_node_type(list->root()) == PLIST_ARRAY && plist_array_get_size(list->root()) > 0)
        (void)PropertyList::text(plist_array_get_item(list->root(), 0));
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(list->root(), &out, &length);
    std::free(out);
    out = nullptr;
    plist_to_bin(list->root(), &out, &length);
    std::free(out);
    return 0;
}
