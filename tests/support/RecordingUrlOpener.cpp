/*
 * Each call stores its argument and reads result_ under the one mutex, so calls from any thread
 * are kept in order and the getters hand back copies.
 */
#include "support/RecordingUrlOpener.h"

bool RecordingUrlOpener::openUrl(std::string_view url) {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    return result_;
}

bool RecordingUrlOpener::openFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    files_.push_back(file);
    return result_;
}

void RecordingUrlOpener::setResult(bool result) {
    std::lock_guard lock(mutex_);
    result_ = result;
}

std::vector<std::string> RecordingUrlOpener::urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

std::vector<std::filesystem::path> RecordingUrlOpener::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}
