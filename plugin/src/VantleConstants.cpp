// The exported names, keys and configuration of the plug-in. The configuration values come from
// the build (CMake cache variables).
#include "vantle/Vantle.h"

extern "C" {

// Notification names used between the plug-in, the client and its helper. They have C linkage so
// that hosts can look them up by symbol.
const char NOTIFY_IPC_ZOOMCLIENT_TO_ZOOMSDK[] = "ZoomVideoClientToZoomLauncher3rdSdk";
const char NOTIFY_IPC_ZZHOST_TO_ZOOMSDK[] = "ZzhostToZoomLauncher3rdSdk";
const char NOTIFY_IPC_ZOOMSDK_TO_ZOOMCLIENT[] = "ZoomLauncher3rdSdkToZoomVideoClient";
const char NOTIFY_IPC_ZOOMSDK_TO_ZZHOST[] = "ZoomLauncher3rdSdkToZzhost";
const char NOTIFY_IPC_3RDCLIENT_TO_ZOOMSDK[] = "3rdClientToZoomSdk";
const char NOTIFY_IPC_ZOOMSDK_TO_3RDCLIENT[] = "ZoomSdkTo3rdClient";
const char NOTIFY_ZOOMAUDIO_RESPONSE[] = "Notify_ZoomAudioResponse";
const char kNoti_ActivateZoomApplicationExternally[] = "Noti_ActivateZoomApplicationExternally";
const char kNoti_SilentActiveZoomApplication[] = "Noti_SilentActiveZoomApp";
const char kParam_ActivateZoomApplicationExternally[] = "Param_ActivateZoomApplicationExternally";
// Keys in a message's user information (content, source) and inside its content (commandId, from,
// version, data).
const char IPCMsg_CONTENT[] = "content";
const char IPCMsg_SOURCE[] = "source";
const char IPCMsg_Content_CommandId[] = "commandId";
const char IPCMsg_Content_From[] = "from";
const char IPCMsg_Content_Version[] = "version";
const char IPCMsg_Content_Data[] = "data";
const char VANTLE_SHAREDATA[] = "Vantle.ShareData";
const char AUDIODEVICE[] = "AudioDevice";

// Filled from build-time macros. kZoomusUserAppLaunchPath is joined at compile time with "/"
// between its two parts, so folder "a" and package "b" give "a/b", which zmAppHelper places under
// $XDG_DATA_HOME.
const char kZoomusIdentify[] = VANTLE_ZOOM_CLIENT_ID;
const char kZzhostIdentify[] = VANTLE_ZOOM_HELPER_ID;
const char kZoomClientAppName[] = VANTLE_ZOOM_PACKAGE_NAME;
const char kZoomusUserAppLaunchPath[] = VANTLE_ZOOM_CLIENT_FOLDER "/" VANTLE_ZOOM_PACKAGE_NAME;
const char kZoomusAppLaunchPath[] = "/opt/%@";
const char kZoomStartLink[] = VANTLE_ZOOM_START_LINK;
const char keyOutlookIdentifier[] = VANTLE_MAIL_CLIENT_ID;

// An exported writable global that starts as false.
bool bUseNewSdk = false;
}
