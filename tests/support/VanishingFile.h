#pragma once
#include <filesystem>
#include <string>

// A file that may go, or fail to read, while a test reads it: above all another process's /proc
// files, whose reads fail (ESRCH) once that process has ended and been reaped, even when the file
// was opened before. Its text is empty when the file cannot be opened or read, whatever the error:
// for such a file "gone" is an answer, not a failure of the test.
class VanishingFile {
public:
    explicit VanishingFile(const std::filesystem::path& path);  // opens it
    ~VanishingFile();
    VanishingFile(const VanishingFile&) = delete;
    VanishingFile& operator=(const VanishingFile&) = delete;

    // What the file holds from here to its end; empty when any read fails, since part of a text
    // is no answer.
    std::string text();

    // The text of the file at the path, opened and read at once.
    static std::string TextOf(const std::filesystem::path& path);

private:
    int fd_ = -1;
};
