/*
 * Locates the client's package on disk, decides whether a package is running from session-bus name
 * ownership, starts programs as detached processes, and sends activation requests through
 * zmIPCChannel. The folder roots and the running check come from a process-wide override that sits
 * behind a mutex; tests replace it, and nullopt or an empty function falls back to the environment
 * and D-Bus. Nothing is cached: each call searches the folders and reads the packages again. A
 * path counts as an installed app only when PackageInfo::read succeeds on it.
 */
#include "zmAppHelper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <mutex>
#include <vector>

#include "PackageInfo.h"
#include "PluginHost.h"
#include "UserDefaultsDomain.h"
#include "core/XdgPaths.h"
#include "vantle/Vantle.h"
#include "zmIPCChannel.h"

namespace fs = std::filesystem;

namespace {

// An empty folders value means the paths come from the environment; an empty running function
// means D-Bus decides.
struct Overrides {
    std::mutex mutex;
    std::optional<zmAppHelper::Folders> folders;
    std::function<bool(const std::string&)> running;
};

Overrides& overrides() {
    static Overrides* o = new Overrides;
    return *o;
}

// With no bus connection, or when the call fails and the reply is invalid, the name counts as not
// owned.
bool busNameOwned(const std::string& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const QDBusReply<bool> reply = bus->isServiceRegistered(QString::fromStdString(name));
    return reply.isValid() && reply.value();
}

// Returns false when the process could not be started; a started child keeps running independently
// of the plug-in.
bool startDetached(const fs::path& program, const QStringList& arguments) {
    // Started directly with an argument vector: nothing passes through a shell.
    return QProcess::startDetached(QString::fromStdString(program.string()), arguments);
}

// atoi reads leading digits only: "3rc" gives 3, while "" or "x" gives 0.
int leadingInt(const std::string& s) { return std::atoi(s.c_str()); }

// Always returns at least one element: "a..b" gives {"a","","b"} and "" gives {""}.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(separator, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

zmAppHelper::Folders zmAppHelper::folders() {
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().folders) return *overrides().folders;
    }
    const char* home = std::getenv("HOME");
    // A HOME that is not absolute gives an empty home, and that turns off every ~/Applications
    // candidate.
    return {"/opt", xdgBaseFolder("XDG_DATA_HOME", ".local/share"), home && *home == '/' ? home : ""};
}

// Passing nullopt goes back to the environment's folders.
void zmAppHelper::setFolders(std::optional<Folders> folders) {
    std::lock_guard lock(overrides().mutex);
    overrides().folders = std::move(folders);
}

void zmAppHelper::setRunningCheck(std::function<bool(const std::string&)> check) {
    std::lock_guard lock(overrides().mutex);
    overrides().running = std::move(check);
}

zmAppHelper& zmAppHelper::sharedInstance() {
    static zmAppHelper* shared = new zmAppHelper;
    return *shared;
}

std::string zmAppHelper::getZoomusIdentifier() const { return kZoomusIdentify; }

fs::path zmAppHelper::getZoomusAppPath() const { return folders().systemApps / kZoomClientAppName; }

fs::path zmAppHelper::getZoomusUserAppPath() const {
    const fs::path home = folders().home;
    if (home.empty()) return {};
    return home / "Applications" / kZoomClientAppName;
}

// Returns the first candidate that is a readable package. The fourth candidate is returned even
// when it is not one, so callers must check it again, as getZoomusLaunchPath does.
fs::path zmAppHelper::getZoomClientInstallPath() const {
    const UserDefaultsDomain preferences(kZoomusIdentify);
    if (const auto installPath = preferences.string("installPath"))
        if (IsAppExist(*installPath)) return *installPath;
    const fs::path appPath = getZoomusAppPath();
    if (IsAppExist(appPath)) return appPath;
    // The relative launch path from the build configuration, placed under $XDG_DATA_HOME.
    const fs::path third = folders().userData / kZoomusUserAppLaunchPath;
    PluginHost::log("-[zmAppHelper getZoomClientInstallPath]: filePath = " + third.string());
    if (IsAppExist(third)) return third;
    PluginHost::log("Failed to get 3rd path: " + third.string());
    const fs::path fourth = getZoomusUserAppPath();
    PluginHost::log((IsAppExist(fourth) ? "Success to get 4th path: " : "Failed to get 4th path: ") +
                    fourth.string());
    return fourth;
}

bool zmAppHelper::IsAppExist(const fs::path& path) const { return PackageInfo::read(path).has_value(); }

// exists receives whether the package could be read; when it could not, the returned path is
// empty.
fs::path zmAppHelper::getZoomusLaunchPath(bool* exists) const {
    const fs::path installPath = getZoomClientInstallPath();
    const auto package = PackageInfo::read(installPath);
    const fs::path launchPath = package ? package->executablePath(installPath) : fs::path();
    const bool found = package.has_value();
    if (exists) *exists = found;
    if (!found)
        PluginHost::log(
            "-[zmAppHelper getZoomusLaunchPath:]: Zoom client launch path is not existed! launchPath=" +
            launchPath.string() + ", isExisted=0");
    return launchPath;
}

bool zmAppHelper::isZoomusInstalled() const {
    bool exists = false;
    (void)getZoomusLaunchPath(&exists);
    return exists;
}

bool zmAppHelper::isZoomRunning() const { return isAppRunningWithBundleIdentifier(kZoomusIdentify); }

std::string zmAppHelper::kZoomStartLinkText() { return kZoomStartLink; }

bool zmAppHelper::LaunchZoomClient(const std::string& link) const {
    bool exists = false;
    const fs::path launchPath = getZoomusLaunchPath(&exists);
    PluginHost::log("-[zmAppHelper LaunchZoomClient]: launchPath = " + launchPath.string() +
                    ", param = " + link);
    // Launching needs a readable package, so a stale fourth candidate stops here.
    if (launchPath.empty() || !exists) {
        PluginHost::log("Error, " + launchPath.string() + " does not exist, quit!");
        return false;
    }
    // When the client is already running, the link is passed on to it and false is returned, even
    // though the request was delivered.
    if (isZoomRunning()) {
        PluginHost::log("Zoom client is already running");
        walkWithAlreadyRunningZoomus(link);
        return false;
    }
    return startDetached(launchPath, {QString::fromStdString(link)});
}

void zmAppHelper::walkWithAlreadyRunningZoomus(const std::string& link) const {
    // Sends the link under the activation parameter key.
    zmIPCChannel::postDistributed(kNoti_ActivateZoomApplicationExternally,
                                  kParam_ActivateZoomApplicationExternally, link);
}

void zmAppHelper::silentActiveZoomClient() const {
    if (isZoomRunning()) {
        PluginHost::log("-[zmAppHelper silentActiveZoomClient]: Zoom client is already running");
        silentActiveAlreadyRunningZoomus();
    } else {
        PluginHost::log("-[zmAppHelper silentActiveZoomClient]: Zoom client is not running");
    }
}

void zmAppHelper::silentActiveAlreadyRunningZoomus() const {
    // Sends no parameter key and no value.
    zmIPCChannel::postDistributed(kNoti_SilentActiveZoomApplication, "", std::nullopt);
}

// Searches the roots in order: /opt, then each client folder directly under $XDG_DATA_HOME, then
// ~/Applications. Only direct children of each root are tried as packages, and the first one whose
// identifier matches wins.
std::optional<fs::path> zmAppHelper::pathForIdentifier(const std::string& identifier) const {
    if (identifier.empty()) return std::nullopt;
    const Folders f = folders();
    std::vector<fs::path> roots{f.systemApps};
    std::error_code ec;
    // $XDG_DATA_HOME/<client>/<package>: one level of client folders.
    for (fs::directory_iterator it(f.userData, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) roots.push_back(it->path());
    if (!f.home.empty()) roots.push_back(f.home / "Applications");
    for (const fs::path& root : roots) {
        std::error_code listing;
        for (fs::directory_iterator it(root, listing), end; !listing && it != end; it.increment(listing)) {
            const auto package = PackageInfo::read(it->path());
            if (package && package->identifier == identifier) return it->path();
        }
    }
    return std::nullopt;
}

bool zmAppHelper::isAppInstalledWithBundleIdentifier(const std::string& identifier) const {
    return pathForIdentifier(identifier).has_value();
}

bool zmAppHelper::isAppRunningWithBundleIdentifier(const std::string& identifier) const {
    // The check is copied under the lock and called outside it, so a check that itself calls
    // setRunningCheck cannot deadlock on the non-recursive mutex.
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(overrides().mutex);
        check = overrides().running;
    }
    if (check) return check(identifier);
    return busNameOwned(identifier);
}

bool zmAppHelper::launchApplicationWithBundleIdentifier(const std::string& identifier) const {
    const auto path = pathForIdentifier(identifier);
    if (!path) return false;
    const auto package = PackageInfo::read(*path);
    // Starts the first matching package's executable with no arguments.
    return package && startDetached(package->executablePath(*path), {});
}

std::string zmAppHelper::OutlookVersion() const {
    const auto path = pathForIdentifier(keyOutlookIdentifier);
    std::string version;
    // A package that cannot be read counts as a default PackageInfo, so its version is taken from
    // that default.
    if (path) version = PackageInfo::read(*path).value_or(PackageInfo{}).shortVersion;
    if (version.empty())
        PluginHost::log("-[zmAppHelper OutlookVersion]: bundlePath [" +
                        (path ? path->string() : std::string()) + "], shortVersion [" + version + "]");
    return version;
}

// Newer than 14.1.3: "14.1.4", "14.2" and "15" pass, while "14.1.3" and "14" fail. parts always
// has at least one element because split never returns an empty list.
bool zmAppHelper::isSupportedOutlookVersion(const std::string& version) {
    if (version.empty()) return false;
    const auto parts = split(version, '.');
    const int major = leadingInt(parts[0]);
    const int minor = parts.size() > 1 ? leadingInt(parts[1]) : 0;
    const int patch = parts.size() > 2 ? leadingInt(parts[2]) : 0;
    return major > 14 || (major == 14 && minor > 1) || (major == 14 && minor == 1 && patch > 3);
}

bool zmAppHelper::launchOutlookApp() const {
    return launchApplicationWithBundleIdentifier(keyOutlookIdentifier);
}
bool zmAppHelper::isOutlookRunning() const { return isAppRunningWithBundleIdentifier(keyOutlookIdentifier); }
bool zmAppHelper::isOutlookInstalled() const {
    return isAppInstalledWithBundleIdentifier(keyOutlookIdentifier);
}

std::optional<std::string> zmAppHelper::objectForPropertyListKey(const std::string& key,
                                                                 const fs::path& file) const {
    return PropertyListString(file, key.c_str());
}

bool zmAppHelper::modifyBundleIdentify(const fs::path& path, const std::string& identifier) const {
    // The file's existence is checked first, so a missing file and a failed write give separate
    // log lines.
    if (!zmIsFileExist(path.c_str())) {
        PluginHost::log("-[zmAppHelper modifyBundleIdentify:identifyName:]: " + path.string() +
                        " is not existed!");
        return false;
    }
    if (!SetPropertyListString(path, "CFBundleIdentifier", identifier)) {
        PluginHost::log("-[zmAppHelper modifyBundleIdentify:identifyName:]: failed!");
        return false;
    }
    return true;
}
