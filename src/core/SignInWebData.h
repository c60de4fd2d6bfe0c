#pragma once
#include <filesystem>
#include <memory>

// The stored web data of the sign-in window's browser profile (cookies, HTTP cache). The Teams
// sign-in window implements it; the Teams session reset and Skype for Business's cookie clearing
// call it. The composition root installs the window's implementation through
// ProcessWide<SignInWebData>; without one there is no web data and a clear does nothing.
class SignInWebData {
public:
    virtual ~SignInWebData() = default;
    // Starts removing the profile's cookies and HTTP cache and returns at once; any thread.
    virtual void clearSignInWebData() = 0;

    static std::shared_ptr<SignInWebData> createShared();

    // $XDG_DATA_HOME/signalcast/signin-web: where the profile keeps its data.
    static std::filesystem::path defaultFolder();
    // The profile's stored data folder and HTTP cache folder within its folder.
    static std::filesystem::path storageFolder(const std::filesystem::path& folder);
    static std::filesystem::path cacheFolder(const std::filesystem::path& folder);
    // Removes the stored files themselves, for when no web engine holds the profile open.
    static void removeStoredFiles(const std::filesystem::path& folder);
};

SignInWebData& sharedSignInWebData();
