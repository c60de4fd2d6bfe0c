// The plug-in's C entry points: objects made by class name and released by their owner.
#include <memory>
#include <string_view>
#include <variant>

#include "PluginHost.h"
#include "vantle/Vantle.h"
#include "zmIPCMsgMgr.h"
#include "zmSdkImplement.h"

// Owns exactly one object of one of the two classes; deleting the wrapper destroys it through its
// unique_ptr.
struct VantleObject {
    std::variant<std::unique_ptr<zmIPCMsgMgr>, std::unique_ptr<zmSdkImplement>> object;
};

extern "C" {

uint32_t vantle_abi_version(void) { return VANTLE_ABI_VERSION; }

// Returns 0 on success and -1 when install rejects the host.
int vantle_init(const VantleHostV1* host) { return PluginHost::install(host) ? 0 : -1; }

VantleObject* vantle_create(const char* className) {
    // No object can be made before vantle_init has succeeded.
    if (!className || !PluginHost::installed()) return nullptr;
    const std::string_view name = className;
    // Names must match exactly, including case; any other name gives null.
    if (name == "zmIPCMsgMgr") return new VantleObject{std::make_unique<zmIPCMsgMgr>()};
    if (name == "zmSdkImplement") return new VantleObject{std::make_unique<zmSdkImplement>()};
    return nullptr;
}

void vantle_release(VantleObject* object) { delete object; }

bool RegisterFeature(VantleObject* object, int64_t mask) {
    if (!object) return false;
    auto* sdk = std::get_if<std::unique_ptr<zmSdkImplement>>(&object->object);
    // Answers false for a null object, for a zmIPCMsgMgr object, or when the feature registration
    // itself fails.
    return sdk && *sdk && (*sdk)->RegisterFeature(mask);
}
}
