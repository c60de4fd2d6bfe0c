// Messages of the Zoom client at the plug-in's end of the bridge: the plug-in reads a message's
// command and reply from the client's text and posts the result (a record, or the text as it
// came) to the host. The host's end is zoom_bridge_host: both in one program would put the
// plug-in's exported C constants and the host's same-named ones in one namespace.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "PluginHost.h"
#include "zmIPCMsgMgr.h"
#include "zmSdkImplement.h"

namespace {

// What reaches the host: every text it is handed must be readable in full.
void HostPost(void*, const char*, const VantleContent* content) {
    switch (content->kind) {
        case VANTLE_CONTENT_TEXT:
            (void)std::string(content->text, content->textLength);
            break;
        case VANTLE_CONTENT_IM_PRESENCE:
            (void)std::strlen(content->presence->resultText);
            break;
        case VANTLE_CONTENT_AUDIO:
            (void)std::strlen(content->audio->resultText);
            (void)std::strlen(content->audio->deviceName);
            break;
        default:
            break;
    }
}
std::uint64_t HostAddObserver(void*, const char*, VantleObserverFn, void*) { return 1; }
void HostRemoveObserver(void*, std::uint64_t) {}
void HostLog(void*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const VantleHostV1 host{VANTLE_ABI_VERSION, nullptr, HostPost, HostAddObserver,
                                   HostRemoveObserver, HostLog};
    PluginHost::install(&host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)zmIPCMsgMgr::commandIdOf(text);
    zmSdkImplement& sdk = zmSdkImplement::SharedInstance();
    // With the new interface the replies become records; without it a presence reply goes on as text.
    for (const std::int64_t feature : {1, 2}) {
        sdk.RegisterFeature(feature);
        sdk.onIMPresenceStatusResponse(text);
        sdk.onAudioResponse(text);
    }
    return 0;
}
