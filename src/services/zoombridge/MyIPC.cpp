/*
 * Sends a bridge message text either over the desktop bus through the distributed sender or in
 * process through the shared notification centre. Each send posts first and then writes one
 * system-log line.
 */
#include "services/zoombridge/MyIPC.h"

#include <string>

#include "core/SystemLog.h"
#include "services/zoombridge/DistributedNotificationSender.h"
#include "services/zoombridge/InProcessNotificationCenter.h"

namespace {

// Absent text is logged as "(null)", which keeps it apart from an empty text.
std::string Shown(std::optional<std::string_view> text) { return text ? std::string(*text) : "(null)"; }

}  // namespace

void MyIPC::sendIPCMessageToZoomVideoClient(std::optional<std::string_view> text) {
    DistributedNotificationSender::UserInfo userInfo;
    if (text) userInfo.emplace(IPCMsg_CONTENT, *text);
    (void)sharedDistributedNotificationSender().post("ZoomLauncher3rdSdkToZoomVideoClient", userInfo);
    sharedSystemLog().write("<< +[MyIPC sendIPCMessageToZoomVideoClient:]: content=" + Shown(text));
}

void MyIPC::sendIPCMessageTo3rdSdkInternal(std::optional<std::string_view> text) {
    NotificationContent content;
    if (text) content = std::string(*text);
    sharedInProcessNotificationCenter().post("3rdClientToZoomSdk", content);
    sharedSystemLog().write("<< +[MyIPC sendIPCMessageTo3rdSdkInternal:]: content=" + Shown(text));
}
