#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/UrlOpener.h"

// Records every link and file it is asked to open and answers with a result the test chooses
// (true by default).
class RecordingUrlOpener final : public UrlOpener {
public:
    bool openUrl(std::string_view url) override;
    bool openFile(const std::filesystem::path& file) override;

    void setResult(bool result);
    std::vector<std::string> urls() const;
    std::vector<std::filesystem::path> files() const;

private:
    mutable std::mutex mutex_;
    bool result_ = true;
    std::vector<std::string> urls_;
    std::vector<std::filesystem::path> files_;
};
