#include "services/relay/IvesPreference.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The file is a few hundred bytes; anything far larger is not the relay client's.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

}  // namespace

std::optional<IvesPreference> ReadIvesPreference(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kMaxFileBytes ||
        ec)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    Plist owned(root);

    IvesPreference preference;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (xml) {
        preference.wholeList.assign(xml, length);
        plist_to_xml_free(xml);
    }
    if (plist_get_node_type(root) == PLIST_DICT)
        if (plist_t node = plist_dict_get_item(root, "IVESProtocolId");
            node && plist_get_node_type(node) == PLIST_STRING) {
            char* value = nullptr;
            plist_get_string_val(node, &value);
            if (value) {
                preference.protocolId = value;
                std::free(value);
            }
        }
    return preference;
}

std::filesystem::path DefaultIvesPreferenceFile() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = home && *home == '/' ? home : "/";
    return base / "SrvCanadaVrsPref" / "IVESPreference.plist";
}
