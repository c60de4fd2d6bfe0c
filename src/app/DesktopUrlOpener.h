#pragma once
#include "core/UrlOpener.h"

// Opens links and files with the desktop's default applications (xdg-open through
// QDesktopServices). Main thread only.
class DesktopUrlOpener final : public UrlOpener {
public:
    // Only https and http links are handed on; anything else answers false.
    bool openUrl(std::string_view url) override;
    bool openFile(const std::filesystem::path& file) override;
};
