/*
 * Creates an owner-only temporary file in a folder with mkostemp, closes the descriptor at once
 * and keeps only the path, so writers reopen the file by name. The object owns that path: a move
 * hands it over, and the destructor deletes the file unless moveTo has already renamed it.
 */
#include "services/update/PackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

std::optional<PackageFile> PackageFile::createIn(const fs::path& folder) {
    std::string pattern = (folder / ".download-XXXXXX").string();
    // mkstemp makes the file 0600 and refuses anything that already bears the name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return PackageFile(fs::path(pattern));
}

PackageFile::PackageFile(PackageFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

PackageFile::~PackageFile() {
    std::error_code ec;
    if (!path_.empty()) fs::remove(path_, ec);
}

std::uintmax_t PackageFile::size() const {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(path_, ec);
    return ec ? 0 : n;
}

bool PackageFile::moveTo(const fs::path& target) {
    std::error_code ec;
    if (path_.empty()) return false;
    fs::remove(target, ec);
    fs::rename(path_, target, ec);
    if (ec) return false;
    // Clearing the path gives the file to its new name, so the destructor leaves it in place.
    path_.clear();
    return true;
}
