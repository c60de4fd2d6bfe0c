/*
 * Holds the loaded plug-in and its two objects, loading once and releasing them in a set order.
 */
#include "services/zoombridge/ZoomBridgeHost.h"

#include "core/SystemLog.h"

ZoomBridgeHost::ZoomBridgeHost(std::filesystem::path pluginFile, InProcessNotificationCenter& center,
                               SystemLog& log)
    : pluginFile_(std::move(pluginFile)), center_(center), log_(log) {}

ZoomBridgeHost::~ZoomBridgeHost() { release(); }

void ZoomBridgeHost::init3rdSdkBundle() {
    // A loaded bundle makes further calls do nothing; after release() the next call loads again.
    if (bundle_) return;
    bundle_ = VantleBundle::load(pluginFile_, center_, log_);
    if (!bundle_) return;
    log_.write("bundle was loaded");
    ipcMsgObj_ = bundle_->createObject("zmIPCMsgMgr");
    sdkImpObj_ = bundle_->createObject("zmSdkImplement");
}

void ZoomBridgeHost::registerFeatureOff() {
    if (!bundle_ || !sdkImpObj_) return;
    (void)bundle_->registerFeature(sdkImpObj_, 0);
}

// The objects go first so their release calls run while the bundle still exists, and only then
// does this holder drop its bundle reference.
void ZoomBridgeHost::release() {
    ipcMsgObj_.reset();
    sdkImpObj_.reset();
    bundle_.reset();
}
