#pragma once
#include <string>

// The installed Zoom client's version and whether this bridge supports it (4.2 and later).
class zmClientFeatureMgr {
public:
    static zmClientFeatureMgr& sharedInstance();
    // CFBundleVersion of the installed client; "" when it cannot be read.
    static std::string getZoomClientVersion();
    bool isSupportedZoomClientVersion() const;
    static bool isSupportedVersion(const std::string& version);
};
