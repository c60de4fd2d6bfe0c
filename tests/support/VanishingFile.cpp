/*
 * Holds one descriptor opened read-only at construction and reads it to its end in 4096-byte
 * blocks, retrying reads interrupted by a signal; a failed open or any other read error gives an
 * empty text.
 */
#include "support/VanishingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

VanishingFile::VanishingFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

VanishingFile::~VanishingFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string VanishingFile::text() {
    if (fd_ < 0) return {};
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, block, sizeof block);
        if (got == 0) return text;
        if (got > 0) {
            text.append(block, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            return {};
        }
    }
}

std::string VanishingFile::TextOf(const std::filesystem::path& path) { return VanishingFile(path).text(); }
