/*
 * Installs a bus-based notification sender process-wide and makes the bridge host for the given
 * plugin file over the shared in-process notification center and system log. It then gives Zoom
 * hooks over that host.
 */
#include "app/wiring/ZoomBridgeService.h"

#include "app/BusNotificationSender.h"
#include "connections/set/ConnectionSet.h"
#include "connections/zoom/ZoomBridgeHooks.h"
#include "core/ProcessWide.h"
#include "core/SystemLog.h"
#include "services/zoombridge/InProcessNotificationCenter.h"
#include "services/zoombridge/ZoomBridgeHost.h"

ZoomBridgeService::ZoomBridgeService(ZoomApp& zoom, std::filesystem::path pluginFile) : zoom_(zoom) {
    ProcessWide<DistributedNotificationSender>::install(std::make_shared<BusNotificationSender>());
    InProcessNotificationCenter& center = sharedInProcessNotificationCenter();
    host_ = std::make_shared<ZoomBridgeHost>(std::move(pluginFile), center, sharedSystemLog());
    zoom_.setServiceHooks(std::make_shared<ZoomBridgeHooks>(zoom_, host_, center));
}

ZoomBridgeService::~ZoomBridgeService() {
    // The hooks go before the host is released, so Zoom no longer reaches it.
    zoom_.setServiceHooks(nullptr);
    host_->release();
    ProcessWide<DistributedNotificationSender>::install(nullptr);
}
