#pragma once
#include <filesystem>
#include <memory>

class ZoomApp;
class ZoomBridgeHost;

// The Zoom bridge of the running application: the in-process centre and the session-bus sender
// the bridge senders use, the plug-in host (loaded from pluginFile when the connection starts)
// and its hooks on the Zoom connection. Made before the controller initialises the connections;
// gone, with the plug-in's objects released, before the Qt application.
class ZoomBridgeService {
public:
    ZoomBridgeService(ZoomApp& zoom, std::filesystem::path pluginFile);
    ~ZoomBridgeService();
    ZoomBridgeService(const ZoomBridgeService&) = delete;
    ZoomBridgeService& operator=(const ZoomBridgeService&) = delete;

private:
    ZoomApp& zoom_;
    std::shared_ptr<ZoomBridgeHost> host_;
};
