/*
 * Sends outgoing bridge messages along two paths: the client and the helper each get a distributed
 * notification on the bus with the text under the content key, while the host gets the text
 * through PluginHost::postText in process. Each sender logs the text afterwards, showing (null)
 * when there is none.
 */
#include "zmIPCChannel.h"

#include <QVariantMap>

#include "DistributedNotificationCenter.h"
#include "PluginHost.h"

void zmIPCChannel::postDistributed(const char* name, const char* key,
                                   const std::optional<std::string>& value) {
    QVariantMap userInfo;
    // No text gives an empty user-information map, not an entry holding an empty string.
    if (value) userInfo.insert(QString::fromUtf8(key), QString::fromStdString(*value));
    (void)PluginHost::wire()->post(QString::fromUtf8(name), userInfo);
}

void zmIPCChannel::sendIPCMessageToZoomClient(const std::optional<std::string>& content) {
    postDistributed(NOTIFY_IPC_ZOOMSDK_TO_ZOOMCLIENT, IPCMsg_CONTENT, content);
    PluginHost::log("<< +[zmIPCChannel sendIPCMessageToZoomClient:]: content=" + content.value_or("(null)"));
}

void zmIPCChannel::sendIPCMessageTo3rdClient(const std::optional<std::string>& content) {
    PluginHost::postText(NOTIFY_IPC_ZOOMSDK_TO_3RDCLIENT, content);
    PluginHost::log("<< +[zmIPCChannel sendIPCMessageTo3rdClient:]: content=" + content.value_or("(null)"));
}

void zmIPCChannel::sendIPCMessageToZzhost(const std::optional<std::string>& content) {
    postDistributed(NOTIFY_IPC_ZOOMSDK_TO_ZZHOST, IPCMsg_CONTENT, content);
    PluginHost::log("<< +[zmIPCChannel sendIPCMessageToZzhost:]: content=" + content.value_or("(null)"));
}
