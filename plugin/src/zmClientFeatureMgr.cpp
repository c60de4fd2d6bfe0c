/*
 * Reads the installed client's version through the exported zmGetFileVersion at the path
 * zmAppHelper resolves, and compares its major and minor numbers with 4.2. Every support check
 * reads the version again from disk and logs either the version it found or the failure.
 */
#include "zmClientFeatureMgr.h"

#include <cstdlib>

#include "PluginHost.h"
#include "vantle/Vantle.h"
#include "zmAppHelper.h"

zmClientFeatureMgr& zmClientFeatureMgr::sharedInstance() {
    static zmClientFeatureMgr* shared = new zmClientFeatureMgr;
    return *shared;
}

std::string zmClientFeatureMgr::getZoomClientVersion() {
    const std::string path = zmAppHelper::sharedInstance().getZoomClientInstallPath().string();
    // The returned buffer is heap-allocated and must go back through vantle_free_text.
    char* version = zmGetFileVersion(path.c_str());
    // A null result counts as no version.
    std::string result = version ? version : "";
    vantle_free_text(version);
    return result;
}

bool zmClientFeatureMgr::isSupportedVersion(const std::string& version) {
    if (version.empty()) return false;
    const std::size_t dot = version.find('.');
    // "4.2.1" gives major 4 and minor atoi("2.1") = 2, so it is supported; "4.10" has minor 10 and
    // passes; "3.9" fails; "5" has no dot, so its minor is 0 and it passes on its major. Text that
    // is not a number reads as 0.
    const int major = std::atoi(version.substr(0, dot).c_str());
    const int minor = dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1);
    return major > 4 || (major == 4 && minor >= 2);
}

bool zmClientFeatureMgr::isSupportedZoomClientVersion() const {
    const std::string version = getZoomClientVersion();
    // An empty version, such as one from a missing package, counts as unsupported.
    if (version.empty()) {
        PluginHost::log(
            "-[zmClientFeatureMgr isSupportedZoomClientVersion]: Error! Cannot read zoom client version.");
        return false;
    }
    PluginHost::log("-[zmClientFeatureMgr isSupportedZoomClientVersion]: Zoom Video Client verison is " +
                    version);
    return isSupportedVersion(version);
}
