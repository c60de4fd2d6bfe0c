#pragma once
#include <filesystem>
#include <memory>

#include "services/zoombridge/VantleBundle.h"

class InProcessNotificationCenter;
class SystemLog;

// The application's hold on the Zoom bridge: loads the plug-in from its absolute path and makes
// the relay ("zmIPCMsgMgr", whose existence makes the plug-in listen to the Zoom client) and an
// SDK object ("zmSdkImplement"). Both are kept until release() (at quit, while the Qt application
// still exists), each released through the plug-in.
class ZoomBridgeHost {
public:
    ZoomBridgeHost(std::filesystem::path pluginFile, InProcessNotificationCenter& center, SystemLog& log);
    ~ZoomBridgeHost();
    ZoomBridgeHost(const ZoomBridgeHost&) = delete;
    ZoomBridgeHost& operator=(const ZoomBridgeHost&) = delete;

    // Loads the plug-in and makes its two objects, once; a missing or unloadable file stops there.
    void init3rdSdkBundle();
    // RegisterFeature with 0 to the SDK object, when there is one and the plug-in offers it.
    void registerFeatureOff();
    void release();

    bool bundleLoaded() const { return bundle_ != nullptr; }
    bool hasIpcMsgObj() const { return static_cast<bool>(ipcMsgObj_); }
    bool hasSdkImpObj() const { return static_cast<bool>(sdkImpObj_); }

private:
    std::filesystem::path pluginFile_;
    InProcessNotificationCenter& center_;
    SystemLog& log_;
    std::shared_ptr<VantleBundle> bundle_;
    VantleBundle::Object ipcMsgObj_;
    VantleBundle::Object sdkImpObj_;
};
