#pragma once
#include <optional>
#include <string>

#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"
#include "services/zoombridge/InProcessNotificationCenter.h"

// The Zoom connection. Its status comes from the Zoom bridge plug-in's presence messages.
class ZoomApp final : public TableConnection {
public:
    explicit ZoomApp(ConnectionContext& context) : TableConnection(kZoomProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Zoom, Zoom)

    // A message of the bridge on "ZoomSdkTo3rdClient", on the main thread: the first presence
    // code of its "data" list becomes the user status (ZoomUserStatusForContent), then SetZoomStatus.
    void on3rdSdkMessageResponse(const NotificationContent& content);
    void ExitZoomServer() {}
};
