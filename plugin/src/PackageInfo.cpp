#include "PackageInfo.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/AtomicFile.h"

namespace {

constexpr std::uintmax_t kMaxPlistBytes = 4u * 1024u * 1024u;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

struct Loaded {
    Plist root;
    bool binary = false;
};

std::optional<Loaded> load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kMaxPlistBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    plist_t parsed = nullptr;
    const auto length = static_cast<uint32_t>(data.size());
    plist_from_memory(data.data(), length, &parsed);
    if (!parsed) return std::nullopt;
    Loaded loaded{Plist(parsed), plist_is_binary(data.data(), length) != 0};
    if (plist_get_node_type(parsed) != PLIST_DICT) return std::nullopt;
    return loaded;
}

std::optional<std::string> stringOf(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value) return std::nullopt;
    std::string s(value);
    std::free(value);
    return s;
}

}  // namespace

std::optional<std::string> PropertyListString(const std::filesystem::path& file, const char* key) {
    const auto loaded = load(file);
    if (!loaded) return std::nullopt;
    return stringOf(loaded->root.get(), key);
}

bool SetPropertyListString(const std::filesystem::path& file, const char* key, const std::string& value) {
    auto loaded = load(file);
    if (!loaded) return false;
    plist_dict_set_item(loaded->root.get(), key, plist_new_string(value.c_str()));
    char* out = nullptr;
    uint32_t length = 0;
    if (loaded->binary)
        plist_to_bin(loaded->root.get(), &out, &length);
    else
        plist_to_xml(loaded->root.get(), &out, &length);
    if (!out) return false;
    const std::string data(out, length);
    if (loaded->binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    struct stat st {};
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    return writeFileAtomically(file, data, mode);
}

std::filesystem::path PackageInfo::infoPlist(const std::filesystem::path& package) {
    return package / "Contents" / "Info.plist";
}

std::optional<PackageInfo> PackageInfo::read(const std::filesystem::path& package) {
    std::error_code ec;
    if (package.empty() || !std::filesystem::is_directory(package, ec)) return std::nullopt;
    const auto loaded = load(infoPlist(package));
    if (!loaded) return std::nullopt;
    plist_t dict = loaded->root.get();
    auto version = stringOf(dict, "CFBundleVersion");
    auto identifier = stringOf(dict, "CFBundleIdentifier");
    auto executable = stringOf(dict, "CFBundleExecutable");
    // The executable is a plain file name inside Contents/bin.
    if (!version || !identifier || !executable || executable->empty() ||
        executable->find('/') != std::string::npos || *executable == "." || *executable == "..")
        return std::nullopt;
    return PackageInfo{*version, *identifier, *executable,
                       stringOf(dict, "CFBundleShortVersionString").value_or("")};
}

std::filesystem::path PackageInfo::executablePath(const std::filesystem::path& package) const {
    return package / "Contents" / "bin" / executable;
}
