// A stand-in bridge plug-in without Qt, for the loader's tests: it speaks the plug-in's C
// interface (version STUB_ABI_VERSION), offers only the class "zmIPCMsgMgr", whose objects echo
// every "3rdClientToZoomSdk" post back on "ZoomSdkTo3rdClient", and has no RegisterFeature.
#include <string>

#include "vantle/Vantle.h"

struct VantleObject {
    uint64_t observation = 0;
};

namespace {

VantleHostV1 host{};
bool installed = false;

void Echo(void* /*context*/, const char* /*name*/, const VantleContent* content) {
    host.systemLog(host.context, "stub: echo");
    host.post(host.context, "ZoomSdkTo3rdClient", content);
}

}  // namespace

extern "C" {

VANTLE_API uint32_t vantle_abi_version(void) { return STUB_ABI_VERSION; }

VANTLE_API int vantle_init(const VantleHostV1* h) {
    if (!h || h->abiVersion != VANTLE_ABI_VERSION) return -1;
    host = *h;
    installed = true;
    return 0;
}

VANTLE_API VantleObject* vantle_create(const char* className) {
    if (!installed || !className || std::string(className) != "zmIPCMsgMgr") return nullptr;
    auto* object = new VantleObject;
    object->observation = host.addObserver(host.context, "3rdClientToZoomSdk", &Echo, object);
    return object;
}

VANTLE_API void vantle_release(VantleObject* object) {
    if (!object) return;
    host.removeObserver(host.context, object->observation);
    delete object;
}

// Calls the host as a plug-in could at any time, to show what a gone bundle leaves behind.
VANTLE_API void stub_log(const char* line) { host.systemLog(host.context, line); }
}
