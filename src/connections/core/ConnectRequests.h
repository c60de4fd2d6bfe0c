#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectionTable.h"
#include "connections/core/HeadsetHubThread.h"
#include "core/MainLoop.h"
#include "devices/LightVocabulary.h"

class Alerts;
class ManageConnections;

// The Connect, Cancel and Reset buttons of the Connections window's details pane. The window
// implements it; every call comes on the main thread.
class PaneButtons {
public:
    virtual ~PaneButtons() = default;
    virtual void setConnectEnabled(bool enabled) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void setResetEnabled(bool enabled) = 0;
};

// The sign-in fields of the details pane as typed.
struct SignInTexts {
    std::string domain;
    std::string userName;
    std::string password;
    std::string httpBindingUrl;
};

// Starting and stopping the connections that sign in (Skype for Business, Teams, Cisco Jabber) and
// the headset hub's listener: the pane's Connect, Cancel and Reset, the reconnect at start of what
// the user connected last time, the disconnects, and the button setters callable from any thread.
//
// Sign-in values are secrets: they are held by the registry, saved only in the SecretStore and
// logged only as kind and length. Main thread unless stated.
class ConnectRequests {
public:
    // The Skype for Business disconnect checks this often whether the event loop has ended.
    static constexpr std::chrono::milliseconds kEventLoopCheckInterval{300};

    // The text of the alert for an empty sign-in field.
    static constexpr std::string_view kValidationKey = "manageconnections-validation";

    // `hubClock`: what the quit's deadline for the headset hub thread counts on (null: the steady
    // clock).
    ConnectRequests(ManageConnections& manager, MainLoop& loop, Alerts& alerts, Localize localize,
                    Clock* hubClock = nullptr);
    // Stops the headset hub thread as DisconnectDexaServer does; past the deadline the thread is
    // left behind.
    ~ConnectRequests();
    ConnectRequests(const ConnectRequests&) = delete;
    ConnectRequests& operator=(const ConnectRequests&) = delete;

    // The connections' services; until set, nothing is started.
    void setOperations(std::shared_ptr<ConnectOperations> operations);
    // The pane's buttons; null (no window) skips the button steps.
    void setButtons(PaneButtons* buttons) { buttons_ = buttons; }
    // Stops the Teams token-refresh timer (main thread); the Teams disconnect runs it.
    void setTeamsTokenTimerStop(MainLoop::Task stop) { stopTokenTimer_ = std::move(stop); }

    // Connect for the row last clicked with the typed values; an empty value shows the
    // "manageconnections-validation" alert and starts nothing.
    void buttonConnect_Clicked(std::optional<ConnectionId> row, const SignInTexts& texts);
    // Cancel: disconnects the row's connection (Sfb, Teams, Cjab; others nothing).
    void buttonCancelConnect_Clicked(std::optional<ConnectionId> row);
    // Reset: the Teams connection forgets its sign-in.
    void buttonReset_Clicked();

    // At start: automatic connection on (no alerts), then connect again when enabled and the
    // tried-last-time word is "Yes".
    void ConnectToSfbServerIfRequired();
    void ConnectToTeamsServerIfRequired();
    // Connect again when enabled and the tried-last-time word is "Yes".
    void ConnectToCjabServerIfRequired();
    // Connect with the held values (Sfb, Cjab: nothing while one is empty).
    void ConnectToSfbServer();
    void ConnectToTeamsServer();
    void ConnectToCjabServer();

    // Disconnects: the tried-last-time word becomes "No", the connected-now flag is cleared and the
    // buttons show what the selected word allows. Skype for Business must wait for its event loop:
    // that wait runs on the main loop's timers, with Connect and Cancel disabled until it ends, so
    // the main thread never blocks on the connection thread.
    void DisconnectSfb();
    void DisconnectTeams();
    void DisconnectCjab();
    // The relay client is stopped by its switch-off; nothing to do here.
    void DisconnectIVES() {}
    // The disconnect of a connection by id (others nothing).
    void Disconnect(ConnectionId id);
    // A disconnect has been asked for and has not finished yet.
    bool isDisconnectPending(ConnectionId id) const;

    // Lets the relay client be reached (apply of a checked relay connection).
    void enableIVESAccess();

    // Starts the headset hub's listener thread once per run, when the hub is enabled.
    void ConnectToDexaServerAndListen();
    // Stops the listener (quit; any thread) and waits for its thread to end: every such wait of the
    // quit ends at the one deadline of HeadsetHubThread.
    void DisconnectDexaServer();
    bool dexaThreadStarted() const { return hubThread_.started(); }

    // The button setters; any thread, the change is made on the main thread and waited for.
    void EnableConnectButtonInMainThread() {
        onMain([this] { setConnect(true); });
    }
    void DisableConnectButtonInMainThread() {
        onMain([this] { setConnect(false); });
    }
    void EnableResetButtonInMainThread() {
        onMain([this] { setReset(true); });
    }
    void DisableResetButtonInMainThread() {
        onMain([this] { setReset(false); });
    }
    void EnableCancelConnectButtonInMainThread() {
        onMain([this] { setCancel(true); });
    }
    void DisableCancelConnectButtonInMainThread() {
        onMain([this] { setCancel(false); });
    }

private:
    std::shared_ptr<ConnectOperations> operations() const;
    void onMain(MainLoop::Task fn) { loop_.runSync(std::move(fn)); }
    void setConnect(bool on);
    void setCancel(bool on);
    void setReset(bool on);
    void validationAlert();
    bool isSelected(ConnectionId id) const;
    void checkSfbEventLoop();
    void finishSfbDisconnect();

    ManageConnections& manager_;
    MainLoop& loop_;
    Alerts& alerts_;
    Localize localize_;
    PaneButtons* buttons_ = nullptr;
    MainLoop::Task stopTokenTimer_;

    mutable std::mutex operationsMutex_;
    std::shared_ptr<ConnectOperations> operations_;

    std::array<std::atomic<bool>, kConnectionCount> pending_{};
    MainLoop::TimerId sfbCheckTimer_ = 0;  // main thread only

    HeadsetHubThread hubThread_;
};
