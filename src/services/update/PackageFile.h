#pragma once
#include <filesystem>
#include <optional>

// A package on its way into the Updates folder: a new owner-only temporary file in the folder
// (never executable) that the download writes to, then moves over the target. Removed when it
// goes without having been moved, so a stopped or failed download leaves nothing behind.
class PackageFile {
public:
    // A new empty file in folder; nothing when it cannot be made.
    static std::optional<PackageFile> createIn(const std::filesystem::path& folder);

    PackageFile(PackageFile&& other) noexcept;
    PackageFile& operator=(PackageFile&&) = delete;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    const std::filesystem::path& path() const { return path_; }
    std::uintmax_t size() const;
    // Removes whatever bears the target's name (the outcome is ignored), then renames the file to
    // it. False when the file could not be put there (it then goes with this object).
    [[nodiscard]] bool moveTo(const std::filesystem::path& target);

private:
    explicit PackageFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};
