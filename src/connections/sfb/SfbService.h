#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectionServiceHooks.h"
#include "core/MainLoop.h"
#include "devices/LightVocabulary.h"
#include "services/webservices/KelsaHttpListener.h"
#include "services/webservices/SfbRecords.h"

class Alerts;
class ConfigurationSettings;
class ConnectRequests;
class ConnectionTimers;
class KelsaHttp;
class ManageConnections;
class SfbApp;

// The Skype for Business connection's service: each connection attempt signs in through the
// web-services client on a thread of its own and then follows the presence over the event
// channel until it is lost, cancelled or the connection is refreshed. One attempt runs at a time;
// a Connect during an attempt is ignored. The attempt's alerts are shown only when the user
// connected by hand. Once the server has refused the user name or password, or the user declined
// to send the password to a server, the connection stops signing in on its own (an account would
// be locked by the tries) until the user presses Connect or the sign-in values change; an
// automatic attempt tells the user of that refusal once, and once too that a server needs the
// confirmation only a Connect by hand can ask for.
class SfbService final : public ConnectOperations,
                         public ConnectionServiceHooks,
                         public KelsaHttpListener,
                         public std::enable_shared_from_this<SfbService> {
public:
    // At most this many autodiscovery redirects are followed in one attempt.
    static constexpr int kMaxAutodiscoveryRedirects = 10;
    // The pause before a refresh disconnects and connects again.
    static constexpr std::chrono::milliseconds kRefreshPause{300};
    // The texts (their "%1": a host in its ASCII form) of the question whether a server may get the
    // password, of the sign-in a no cancelled, and of an automatic attempt that would have asked.
    static constexpr std::string_view kConfirmPasswordHostKey = "sfb-confirm-password-host";
    static constexpr std::string_view kPasswordHostDeclinedKey = "sfb-password-host-declined";
    static constexpr std::string_view kPasswordHostUnconfirmedKey = "sfb-password-host-unconfirmed";

    struct World {
        SfbApp& sfb;
        ManageConnections& manager;
        ConnectRequests& requests;
        MainLoop& loop;
        Alerts& alerts;
        Localize localize;
        KelsaHttp& http;
        // The network test before an attempt signs in, and the name displays' text refresh.
        ConnectionTimers& timers;
        // Where the nameplate's mode is read.
        ConfigurationSettings& settings;
    };

    // Made shared; the web-services client reports to it (without owning it) until it goes.
    static std::shared_ptr<SfbService> create(World world);
    // Stops a running attempt and waits for it (its requests and waits end at once on the stop),
    // then leaves the web-services client without a listener.
    ~SfbService() override;

    // ---- ConnectOperations (the Sfb entries)
    void setAutomaticConnection(ConnectionId id, bool on) override;
    void connectToServer(ConnectionId id) override;
    void disconnectFromServer(ConnectionId id) override;
    // True once no attempt runs.
    bool eventChannelLoopWasQuit() override { return !attemptRunning_; }
    bool isConnectionThreadRunning(ConnectionId id) override;
    // True while the values the server refused are still the connection manager's; new values
    // end the stop.
    bool automaticSignInStopped(ConnectionId id) override;
    void refreshServerConnection(ConnectionId id) override;

    // ---- ConnectionServiceHooks
    // Both event-channel flags up, so a disconnect before any loop finds it ended.
    void onInitializeVariables() override;

    // ---- The connection's own operations
    // Copies the sign-in values and starts an attempt; ignored (with a log line) while one runs.
    void ConnectToSfbServer();
    // Ends the attempt (stop request, event loop quit), returns at once; the status becomes
    // "Offline" unless a refresh is under way.
    void DisconnectFromServer();
    // After a 0.3 s main-loop pause: disconnect keeping the status, then an automatic attempt.
    void RefreshSfbServerConnection();
    // The discovery without credentials: internal https, internal http, external https, external
    // http; none when the name or password is empty or the name has no "@".
    std::optional<AutodiscoveryResult> PerformAutoDiscovery(const std::string& userName,
                                                            const std::string& password);
    bool bSfbAutomaticConnection() const override { return automatic_; }
    bool bthreadForSfbConnectionStatusMonitorActive() const { return attemptRunning_; }
    // The signed-in user's display name as the server last gave it; none before the first.
    std::optional<std::string> sfbFullUserName() const;

    // ---- KelsaHttpListener (connection thread)
    void SetsfbUserStatus(std::optional<std::string> status) override;
    void SetbSfbStatusBusy(bool busy) override;
    void SetSfbStatus() override;
    // Stores the name; when the stored nameplate mode reads as 0, queues the name displays' text
    // refresh on the main thread.
    void SetsfbFullUserName(std::string name) override;
    void SetbSfbConnectedNow(bool on) override;
    void showAlert(std::string_view key) override;
    // host (ASCII form) is confirmed when the setting SfbConfirmedSecretHosts (blank-separated host
    // names) holds it; otherwise a sign-in by hand asks about that host and remembers a yes there,
    // and a no cancels the sign-in with one alert that says so. An automatic attempt never asks;
    // the first one to need a confirmation tells the user that Connect will ask. A no also stops
    // the automatic attempts, as a refused password does.
    bool confirmSecretHost(const std::string& host) override;
    void credentialsRefused(std::string_view why) override;

private:
    // The sign-in values the server refused, or with which the user declined a server.
    struct RefusedSignIn {
        std::string userName, password;
    };
    explicit SfbService(World world);
    void attempt(std::stop_token stop, std::string userName, std::string password);
    // The sign-in steps up to the event channel.
    void signInAndFollow(const std::stop_token& stop, const std::string& userName,
                         const std::string& password);
    // Queues fn on the main thread (never waits, so a quit that joins the attempt cannot
    // dead-lock on it); dropped when the service has gone by then.
    void postToMain(std::function<void(SfbService&)> fn);
    void postButtons(bool attemptRunning);
    std::stop_token attemptStopToken() const;
    // Shows an alert whether or not the attempt is automatic; the attempt waits for it. value
    // fills the text's "%1".
    void displayAlert(std::string_view key, std::optional<std::string_view> value = std::nullopt);
    // A host in SfbConfirmedSecretHosts. Only ASCII entries count: an earlier version stored names
    // as written, and the question showed such a name as the look-alike it may be.
    bool rememberedSecretHost(const std::string& host) const;
    // The host the user declined in the running attempt.
    std::optional<std::string> declinedHost() const;
    // Ends a stop after a refusal (mutex_ held); reason goes to the debug log.
    void resumeAutomaticSignIn(std::string_view reason);

    World world_;
    std::atomic<bool> automatic_{false};
    std::atomic<bool> attemptRunning_{false};
    std::atomic<bool> refreshing_{false};
    mutable std::mutex mutex_;
    std::jthread attempt_;
    std::stop_token attemptStop_;  // the running attempt's, for its alerts
    std::optional<std::string> fullUserName_;
    std::optional<MainLoop::TimerId> refreshTimer_;
    // Guarded by mutex_: the running attempt's refusal (the server's, or the user's no to a
    // server), the stop it left, whether an automatic attempt has told the user of it.
    std::optional<std::string> attemptRefusal_;
    std::optional<RefusedSignIn> refused_;
    bool refusalTold_ = false;
    // Guarded by mutex_: the host declined in the running attempt; whether an automatic attempt
    // has told the user that a host needs confirmation.
    std::optional<std::string> declinedHost_;
    bool unconfirmedTold_ = false;
};
