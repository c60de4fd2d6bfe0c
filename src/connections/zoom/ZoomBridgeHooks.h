#pragma once
#include <memory>

#include "connections/core/ConnectionServiceHooks.h"
#include "services/zoombridge/InProcessNotificationCenter.h"

class ZoomApp;
class ZoomBridgeHost;

// Joins the Zoom connection to the bridge plug-in: the bundle is loaded at every start; the first
// switch-on makes the connection observe the bridge's presence messages for the rest of the run
// (so messages received while off still set the status), and every switch-on sends
// RegisterFeature 0 so presence keeps arriving as JSON text.
class ZoomBridgeHooks final : public ConnectionServiceHooks {
public:
    ZoomBridgeHooks(ZoomApp& zoom, std::shared_ptr<ZoomBridgeHost> bridge,
                    InProcessNotificationCenter& center);
    ~ZoomBridgeHooks() override;

    void onInitializeVariables() override;
    void beforeEnable() override;

private:
    ZoomApp& zoom_;
    std::shared_ptr<ZoomBridgeHost> bridge_;
    InProcessNotificationCenter& center_;
    InProcessNotificationCenter::Token observation_ = 0;
};
