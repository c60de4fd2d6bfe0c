/*
 * Turns a bridge notification into the Zoom user status: the content is logged, only its text
 * alternative reaches ZoomUserStatusForContent (any other kind passes an absent text), and
 * SetZoomStatus then publishes the result.
 */
#include "connections/zoom/ZoomApp.h"

#include "core/SystemLog.h"
#include "services/zoombridge/MyIPC.h"
#include "services/zoombridge/ZoomUserStatus.h"

namespace {

// Log form of the content: a text is shown in full, while the structured alternatives get one
// fixed label per kind and none of their values.
std::string Describe(const NotificationContent& content) {
    if (const auto* text = std::get_if<std::string>(&content))
        return "{" + std::string(IPCMsg_CONTENT) + " = " + *text + "}";
    if (std::holds_alternative<IMPresenceData>(content)) return "{content = {IMPresenceData_s=Bi@i}}";
    if (std::holds_alternative<AudioData>(content)) return "{content = {AudioData_s=Bii@@@@}}";
    return "{}";
}

}  // namespace

void ZoomApp::on3rdSdkMessageResponse(const NotificationContent& content) {
    sharedSystemLog().write(">> -[ZoomApp on3rdSdkMessageResponse:]: dict = " + Describe(content));
    std::optional<std::string> text;
    if (const auto* s = std::get_if<std::string>(&content)) text = *s;
    SetZoomUserStatus(ZoomUserStatusForContent(text));
    SetZoomStatus();
}
