#pragma once
#include <optional>
#include <string>

#include "connections/TableConnection.h"
#include "services/zoombridge/InProcessNotificationCenter.h"

// The six table connections. Each is its profile; the names carrying its word are the ones the
// rest of the application calls, forwarding to the shared behaviour.
#define SIGNALCAST_TABLE_CONNECTION_NAMES(X, x)                                                    \
    std::string x##CurrentStatus() const { return currentStatus(); }                               \
    std::string x##PreviousStatus() const { return previousStatus(); }                             \
    std::string x##UserStatus() const { return userStatus(); }                                     \
    void Set##x##CurrentStatus(std::string s) { SetCurrentStatus(std::move(s)); }                  \
    void Set##x##PreviousStatus(std::string s) { SetPreviousStatus(std::move(s)); }                \
    void Set##x##UserStatus(std::string s) { SetUserStatus(std::move(s)); }                        \
    bool b##X##StatusBusy() const { return bStatusBusy(); }                                        \
    void Setb##X##StatusBusy(bool busy) { SetbStatusBusy(busy); }                                  \
    void Set##X##Status() { SetStatus(); }                                                         \
    void Get##X##ConfigurationSettings() { GetConfigurationSettings(); }                           \
    bool SaveConfigSettings##X() { return SaveConfigSettings(); }                                  \
    void UpdateKelsaFor##X##StatusForAllDevicesConfigured() {                                      \
        UpdateKelsaForStatusForAllDevicesConfigured();                                             \
    }                                                                                              \
    void UpdateKelsaFor##X##StatusForSelectedDevice() { UpdateKelsaForStatusForSelectedDevice(); } \
    void UpdateKelsaFor##X##StatusForSelectedDevice(int slot) { UpdateKelsaForStatusForSelectedDevice(slot); }

class SfbApp final : public TableConnection {
public:
    explicit SfbApp(ConnectionContext& context) : TableConnection(kSfbProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Sfb, sfb)
};

class TeamsApp final : public TableConnection {
public:
    explicit TeamsApp(ConnectionContext& context) : TableConnection(kTeamsProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Teams, teams)
};

class CjabApp final : public TableConnection {
public:
    explicit CjabApp(ConnectionContext& context) : TableConnection(kCjabProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Cjab, cjab)
};

// Shows a status only while the relay client is connected; switching off forgets the relay.
class IVESApp final : public TableConnection {
public:
    explicit IVESApp(ConnectionContext& context) : TableConnection(kIVESProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(IVES, ives)

protected:
    bool mayShowStatus() const override;
    void classBeforeDisable() override;
};

class DexaApp final : public TableConnection {
public:
    explicit DexaApp(ConnectionContext& context) : TableConnection(kDexaProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Dexa, Dexa)
};

// Its status comes from the Zoom bridge plug-in's presence messages.
class ZoomApp final : public TableConnection {
public:
    explicit ZoomApp(ConnectionContext& context) : TableConnection(kZoomProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Zoom, Zoom)

    // A message of the bridge on "ZoomSdkTo3rdClient", on the main thread: the first presence
    // code of its "data" list becomes the user status, then SetZoomStatus.
    void on3rdSdkMessageResponse(const NotificationContent& content);
    // The user status word for a message's content text: PresenceStatus 1 "Available",
    // 2 "IncomingCall", 3 "InMeeting", 4 "DoNotDisturb", 6 "Away"; anything else, and anything
    // unreadable, "Offline".
    static std::string ZoomUserStatusForContent(const std::optional<std::string>& text);
    void ExitZoomServer() {}
};

#undef SIGNALCAST_TABLE_CONNECTION_NAMES
