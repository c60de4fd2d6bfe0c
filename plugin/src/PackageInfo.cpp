/*
 * Reads and writes string values in property-list files through libplist, and reads a package
 * folder's Info.plist into a PackageInfo. Every path goes through load, which reads at most 4 MiB
 * and accepts only a file whose root is a dictionary. SetPropertyListString writes the file back
 * in the format it was read in, keeps its permission bits, and replaces it atomically. read checks
 * the executable name, so executablePath stays inside Contents/bin.
 */
#include "PackageInfo.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/PropertyList.h"

namespace {

// Size cap handed to readFile: 4 × 1024 × 1024 = 4,194,304 bytes.
constexpr std::uintmax_t kMaxPlistBytes = 4u * 1024u * 1024u;

// The file as a property list whose root is a dictionary; a hostile file (nested too deep, too
// many nodes, a text holding NUL) is refused like any other that is not a property list.
std::optional<PropertyList> load(const std::filesystem::path& file) {
    auto list = PropertyList::readFile(file, kMaxPlistBytes);
    // A root that is not a dictionary is refused here, so callers can use dictionary lookups on
    // root() without checking it again.
    if (!list || plist_get_node_type(list->root()) != PLIST_DICT) return std::nullopt;
    return list;
}

}  // namespace

std::optional<std::string> PropertyListString(const std::filesystem::path& file, const char* key) {
    const auto loaded = load(file);
    if (!loaded) return std::nullopt;
    return PropertyList::text(loaded->root(), key);
}

bool SetPropertyListString(const std::filesystem::path& file, const char* key, const std::string& value) {
    auto loaded = load(file);
    if (!loaded) return false;
    // Replaces the value when the key already exists, and adds it otherwise.
    plist_dict_set_item(loaded->root(), key, plist_new_string(value.c_str()));
    char* out = nullptr;
    uint32_t length = 0;
    // The output keeps the format of the input, so a binary file stays binary and an XML file
    // stays XML.
    if (loaded->binary())
        plist_to_bin(loaded->root(), &out, &length);
    else
        plist_to_xml(loaded->root(), &out, &length);
    // If serialising fails, the answer is false and the file on disk is left as it was.
    if (!out) return false;
    // The bytes are copied before the buffer is freed with the free function that matches its
    // format.
    const std::string data(out, length);
    if (loaded->binary())
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    struct stat st {};
    // Keeps the existing file's permission bits, setuid, setgid and sticky included. Falls back to
    // 0644 when stat fails.
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    return writeFileAtomically(file, data, mode);
}

std::filesystem::path PackageInfo::infoPlist(const std::filesystem::path& package) {
    return package / "Contents" / "Info.plist";
}

std::optional<PackageInfo> PackageInfo::read(const std::filesystem::path& package) {
    std::error_code ec;
    // The error_code overload means a path that cannot be checked counts as not a package and
    // throws nothing.
    if (package.empty() || !std::filesystem::is_directory(package, ec)) return std::nullopt;
    const auto loaded = load(infoPlist(package));
    if (!loaded) return std::nullopt;
    plist_t dict = loaded->root();
    auto version = PropertyList::text(dict, "CFBundleVersion");
    auto identifier = PropertyList::text(dict, "CFBundleIdentifier");
    auto executable = PropertyList::text(dict, "CFBundleExecutable");
    // The executable is a plain file name inside Contents/bin.
    if (!version || !identifier || !executable || executable->empty() ||
        executable->find('/') != std::string::npos || *executable == "." || *executable == "..")
        return std::nullopt;
    return PackageInfo{*version, *identifier, *executable,
                       PropertyList::text(dict, "CFBundleShortVersionString").value_or("")};
}

std::filesystem::path PackageInfo::executablePath(const std::filesystem::path& package) const {
    return package / "Contents" / "bin" / executable;
}
