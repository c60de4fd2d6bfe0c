#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Where the Zoom client is installed, whether it runs, how to launch and activate it; the same
// lookups for any package by identifier and for the mail client.
//
// Candidates for the client, in order: "installPath" of the client's preferences
// ($XDG_CONFIG_HOME/<kZoomusIdentify>.json), /opt/<package>, $XDG_DATA_HOME/<client>/<package>,
// ~/Applications/<package>. A package runs when its identifier owns that name on the session bus.
class zmAppHelper {
public:
    // The folders the lookups search; tests install their own.
    struct Folders {
        std::filesystem::path systemApps;  // "/opt"
        std::filesystem::path userData;    // $XDG_DATA_HOME
        std::filesystem::path home;        // $HOME
    };
    static Folders folders();
    static void setFolders(std::optional<Folders> folders);
    // Whether a bus name has an owner; tests install their own.
    static void setRunningCheck(std::function<bool(const std::string& identifier)> check);

    static zmAppHelper& sharedInstance();

    std::string getZoomusIdentifier() const;
    std::filesystem::path getZoomusAppPath() const;
    std::filesystem::path getZoomusUserAppPath() const;
    std::filesystem::path getZoomClientInstallPath() const;
    bool IsAppExist(const std::filesystem::path& path) const;
    // The executable's path ("" when the package cannot be read); *exists receives IsAppExist.
    std::filesystem::path getZoomusLaunchPath(bool* exists) const;
    bool isZoomusInstalled() const;
    bool isZoomRunning() const;
    // Starts the client with the start link as its one argument; when it runs already, asks it
    // to come forward instead and answers false.
    bool LaunchZoomClient() const { return LaunchZoomClient(kZoomStartLinkText()); }
    bool LaunchZoomClient(const std::string& link) const;
    static std::string kZoomStartLinkText();
    void walkWithAlreadyRunningZoomus(const std::string& link) const;
    void silentActiveZoomClient() const;
    void silentActiveAlreadyRunningZoomus() const;

    bool isAppInstalledWithBundleIdentifier(const std::string& identifier) const;
    bool isAppRunningWithBundleIdentifier(const std::string& identifier) const;
    bool launchApplicationWithBundleIdentifier(const std::string& identifier) const;
    // The first package with that identifier in the candidate folders.
    std::optional<std::filesystem::path> pathForIdentifier(const std::string& identifier) const;

    std::string OutlookVersion() const;
    static bool isSupportedOutlookVersion(const std::string& version);
    bool isSupportedOutlookVersion() const { return isSupportedOutlookVersion(OutlookVersion()); }
    bool launchOutlookApp() const;
    bool isOutlookRunning() const;
    bool isOutlookInstalled() const;

    std::optional<std::string> objectForPropertyListKey(const std::string& key,
                                                        const std::filesystem::path& file) const;
    // Sets CFBundleIdentifier in the property list at path (libplist, atomically).
    bool modifyBundleIdentify(const std::filesystem::path& path, const std::string& identifier) const;
};
