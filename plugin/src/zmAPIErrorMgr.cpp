/*
 * Reports the client's state through a shared instance that is never destroyed. getZoomAppStatus
 * asks zmAppHelper and zmClientFeatureMgr afresh on every call. checkZoomAppError turns that state
 * into a numeric code and stores it. to3rdClientErrorStr only translates the stored code, so
 * checkZoomAppError or setErrorCode must run before it.
 */
#include "zmAPIErrorMgr.h"

#include "zmAppHelper.h"
#include "zmClientFeatureMgr.h"

zmAPIErrorMgr& zmAPIErrorMgr::sharedInstance() {
    static zmAPIErrorMgr* shared = new zmAPIErrorMgr;
    return *shared;
}

std::int32_t zmAPIErrorMgr::getZoomAppStatus() {
    const zmAppHelper& helper = zmAppHelper::sharedInstance();
    // The version is checked before the running state, so a running client with an unsupported
    // version reports UnsupportedVersion.
    if (!helper.isZoomusInstalled()) return NotInstalled;
    if (!zmClientFeatureMgr::sharedInstance().isSupportedZoomClientVersion()) return UnsupportedVersion;
    return helper.isZoomRunning() ? Running : NotRunning;
}

std::int32_t zmAPIErrorMgr::checkZoomAppError() {
    switch (getZoomAppStatus()) {
        case NotInstalled:
            errorCode_ = 2;
            break;
        case NotRunning:
            errorCode_ = 5;
            break;
        case UnsupportedVersion:
            errorCode_ = 6;
            break;
        // Running maps to 0.
        default:
            errorCode_ = 0;
            break;
    }
    return errorCode_;
}

std::string zmAPIErrorMgr::to3rdClientErrorStr() const {
    switch (errorCode_) {
        case 2:
            return "0:Error ZoomClientNotInstall";
        case 5:
            return "0:Error ZoomClientNotRunning";
        case 6:
            return "0:Error ZoomClientNoSupportedVersion";
        // checkZoomAppError never stores 7; this case is reached only through setErrorCode.
        case 7:
            return "0:Error ZoomClientNotSignIn";
        default:
            return {};
    }
}
