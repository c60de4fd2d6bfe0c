/*
 * Ties the Zoom connection to the bridge host and the notification center. The observer token
 * taken in beforeEnable is the only state, and the destructor removes it.
 */
#include "connections/zoom/ZoomBridgeHooks.h"

#include "connections/zoom/ZoomApp.h"
#include "services/zoombridge/ZoomBridgeHost.h"

ZoomBridgeHooks::ZoomBridgeHooks(ZoomApp& zoom, std::shared_ptr<ZoomBridgeHost> bridge,
                                 InProcessNotificationCenter& center)
    : zoom_(zoom), bridge_(std::move(bridge)), center_(center) {}

ZoomBridgeHooks::~ZoomBridgeHooks() {
    if (observation_) center_.removeObserver(observation_);
}

void ZoomBridgeHooks::onInitializeVariables() {
    if (bridge_) bridge_->init3rdSdkBundle();
}

void ZoomBridgeHooks::beforeEnable() {
    // A zero token means no observer yet, so repeated switch-ons register the observer only once.
    if (!observation_)
        observation_ = center_.addObserver(
            "ZoomSdkTo3rdClient",
            [this](std::string_view, const NotificationContent& c) { zoom_.on3rdSdkMessageResponse(c); });
    if (bridge_) bridge_->registerFeatureOff();
}
