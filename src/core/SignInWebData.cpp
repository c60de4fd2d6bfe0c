/*
 * Supplies a sign-in web data object whose clear does nothing, and the folders where such data
 * lives: a base folder under the XDG data home with storage and cache subfolders.
 */
#include "core/SignInWebData.h"

#include "core/ProcessWide.h"
#include "core/XdgPaths.h"

namespace {
class NoSignInWebData final : public SignInWebData {
public:
    void clearSignInWebData() override {}
};
}  // namespace

std::shared_ptr<SignInWebData> SignInWebData::createShared() { return std::make_shared<NoSignInWebData>(); }

SignInWebData& sharedSignInWebData() { return ProcessWide<SignInWebData>::get(); }

std::filesystem::path SignInWebData::defaultFolder() {
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share") / "signalcast" / "signin-web";
}

std::filesystem::path SignInWebData::storageFolder(const std::filesystem::path& folder) {
    return folder / "storage";
}

std::filesystem::path SignInWebData::cacheFolder(const std::filesystem::path& folder) {
    return folder / "cache";
}

void SignInWebData::removeStoredFiles(const std::filesystem::path& folder) {
    // Errors go into ec and are not reported, so the cache is removed even when the storage
    // removal fails.
    std::error_code ec;
    std::filesystem::remove_all(storageFolder(folder), ec);
    std::filesystem::remove_all(cacheFolder(folder), ec);
}
