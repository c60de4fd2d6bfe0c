// The plug-in's exported file functions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "PackageInfo.h"
#include "core/AtomicFile.h"
#include "vantle/Vantle.h"

namespace fs = std::filesystem;

namespace {

// Every exported function treats a null or empty path as invalid.
bool given(const char* path) { return path && *path; }

// lstat does not follow links, so a link that points at a folder does not count as a folder here.
bool isFolder(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A dangling link still counts as existing.
bool exists(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0;
}

// The copy is allocated with malloc and must be released with vantle_free_text; it is null when
// allocation fails.
char* copyText(std::string_view s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

}  // namespace

extern "C" {

bool zmIsFileExist(const char* path) { return given(path) && exists(path); }

// Unlike isFolder, this follows links.
bool zmIsDirection(const char* path) {
    if (!given(path)) return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool zmDeleteFile(const char* path) {
    if (!given(path) || !exists(path)) return false;
    std::error_code ec;
    // Folders are removed recursively; success means nothing remains at the path.
    fs::remove_all(path, ec);
    return !ec && !exists(path);
}

bool zmGetDirectoryItems(const char* path, VantleNameList* names) {
    if (!names) return false;
    *names = {};
    if (!given(path) || !zmIsDirection(path)) return false;
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path().filename().string());
    // An error during the listing returns false before any array is allocated.
    if (ec) return false;
    // One extra slot stays null after the last name; count holds the number of names.
    names->names = static_cast<char**>(std::calloc(found.size() + 1, sizeof(char*)));
    if (!names->names) return false;
    for (const std::string& name : found) names->names[names->count++] = copyText(name);
    return true;
}

void vantle_free_names(VantleNameList* names) {
    if (!names || !names->names) return;
    for (std::size_t i = 0; i < names->count; ++i) std::free(names->names[i]);
    std::free(names->names);
    *names = {};
}

bool zmCreateDirection(const char* path) {
    // Fails when anything already exists at the path, including a file.
    if (!given(path) || exists(path)) return false;
    std::error_code ec;
    return fs::create_directories(path, ec) && !ec;
}

// A file target is replaced by the rename itself; a folder there is never deleted to make room.
bool zmMoveFile(const char* source, const char* target) {
    if (!given(source) || !given(target) || !exists(source)) return false;
    if (isFolder(target)) return false;
    // rename cannot move across file systems, so such a move fails.
    return ::rename(source, target) == 0;
}

// Gives an empty copy when the path or the key is missing; the result must be released with
// vantle_free_text.
char* zmGetFileVersion(const char* packagePath) {
    std::string version;
    if (given(packagePath))
        version = PropertyListString(PackageInfo::infoPlist(packagePath), "CFBundleVersion").value_or("");
    return copyText(version);
}

void vantle_free_text(char* text) { std::free(text); }

int64_t zmGetFileSizeFromPath(const char* path) {
    struct stat st {};
    // Answers 0 both for a missing path and for an empty file; for a link, the size is that of the
    // link itself.
    if (!given(path) || ::lstat(path, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

// An existing file is replaced atomically; a folder at the path stays and answers false.
bool zmCreateFile(const char* path, const char* text) {
    if (!given(path)) return false;
    // A null text writes an empty file with mode 0644.
    return writeFileAtomically(path, text ? std::string_view(text) : std::string_view(), 0644);
}
}
