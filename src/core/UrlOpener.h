#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

// Hands web links and local files to the desktop's default application. The composition root
// installs the desktop implementation through ProcessWide<UrlOpener>; without one, nothing can be
// opened and every call answers false.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens a web link; false when the desktop could not take it.
    virtual bool openUrl(std::string_view url) = 0;
    // Opens a local file (such as a downloaded installer package) with its default application.
    virtual bool openFile(const std::filesystem::path& file) = 0;

    static std::shared_ptr<UrlOpener> createShared();
};

UrlOpener& sharedUrlOpener();
