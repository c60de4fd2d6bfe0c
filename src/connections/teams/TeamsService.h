#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectionServiceHooks.h"
#include "core/MainLoop.h"
#include "devices/LightVocabulary.h"
#include "services/http/HttpClient.h"
#include "services/teams/GraphPresenceClient.h"
#include "services/teams/TeamsConfig.h"
#include "services/teams/TeamsTokenClient.h"

class Alerts;
class Clock;
class ConfigurationSettings;
class ConnectRequests;
class ConnectionTimers;
class MainLoop;
class ManageConnections;
class SecretStore;
class SignInPrompt;
class SignInWebData;
class TeamsApp;

// The Microsoft Teams service behind TeamsApp: the connection-monitor thread (network check,
// sign-in or refresh-token redemption, presence polling every 3 s), the token refresh, the
// disconnect and reconnect and the session reset. It fills the Teams entries of the connect
// operations and the Teams connection's service hooks.
//
// Threads: the operations are called on the main thread. One monitor thread at a time (a connect
// while it runs is refused) and one refresh thread at a time; they hand work to the main thread
// and wait for it, but every such wait ends when the thread is asked to stop, so the main thread
// may stop and join them. Token redemptions are serialised; the tokens have one owner (this
// object); the refresh token lives in the secret store only.
//
// A refresh token the identity platform refused is forgotten and never sent again; the attempt
// that met the refusal asks the user to sign in once, and the reconnect monitor starts no attempt
// of its own until the user presses Connect or a sign-in gives new tokens.
class TeamsService final : public ConnectOperations, public ConnectionServiceHooks {
public:
    static constexpr std::chrono::seconds kPollPeriod{3};
    static constexpr std::chrono::milliseconds kReconnectPause{300};
    // How often a waiting thread looks whether it was asked to stop.
    static constexpr std::chrono::milliseconds kStopCheck{100};
    static constexpr std::string_view kSecretConnection = "TEAMS";
    static constexpr std::string_view kSecretKind = "refresh-token";

    struct World {
        TeamsApp& teams;
        ManageConnections& manager;
        ConnectRequests& requests;
        ConnectionTimers& timers;
        MainLoop& loop;
        Clock& clock;
        Alerts& alerts;
        Localize localize;
        ConfigurationSettings& settings;
        SecretStore& secrets;
        SignInWebData& webData;
        SignInPrompt* prompt;  // null: no window can be shown, a sign-in ends without a code
        HttpConfig http;
    };

    // Reads the configuration and moves a refresh token left in the settings file to the secret store.
    explicit TeamsService(World world);
    // Stops and joins the threads (main thread).
    ~TeamsService() override;
    TeamsService(const TeamsService&) = delete;
    TeamsService& operator=(const TeamsService&) = delete;

    // ---- The Teams entries of the connect operations
    void setAutomaticConnection(ConnectionId, bool on) override { SetbTeamsAutomaticConnection(on); }
    void connectToServer(ConnectionId) override { ConnectToTeamsServer(); }
    void disconnectFromServer(ConnectionId) override { DisconnectFromServer(); }
    void resetTeamsSession() override { ResetSession(); }
    bool isConnectionThreadRunning(ConnectionId) override {
        return bthreadForTeamsConnectionStatusMonitorActive();
    }
    bool automaticSignInStopped(ConnectionId) override;
    void refreshServerConnection(ConnectionId) override { RefreshTeamsServerConnection(); }
    void processTeamsRefreshTokenRequest() override;
    std::int64_t teamsRefreshTokenTimerInterval() override { return nRefreshTokenTimerInterval(); }

    // ---- Service hooks of TeamsApp
    // The Teams status words (a word outside them leaves the status as it is).
    std::optional<std::string> mapUserStatus(std::string_view userStatus) override;

    // ---- Operations (main thread)
    // Starts a connection attempt on a new monitor thread; refused while one runs.
    void ConnectToTeamsServer();
    // Asks the monitor thread to stop (waking its pause, ending a waiting sign-in, dropping a poll
    // result still on its way) and shows "Offline", unless a reconnect is under way.
    void DisconnectFromServer();
    // The reconnect monitor's tick: after a 0.3 s main-loop pause, disconnect and connect again
    // without alerts.
    void RefreshTeamsServerConnection();
    // Forgets the tokens (memory and secret store) and clears the sign-in profile's web data;
    // a redemption under way is not adopted.
    void ResetSession();
    // Quit: stops both threads and joins them.
    void shutdown();

    bool bthreadForTeamsConnectionStatusMonitorActive() const { return bthreadActive_; }
    bool bTeamsAutomaticConnection() const { return bAutomatic_; }
    void SetbTeamsAutomaticConnection(bool on) { bAutomatic_ = on; }
    std::int64_t nRefreshTokenTimerInterval() const { return nRefreshTokenTimerInterval_; }
    const TeamsConfig& config() const { return config_; }

    // Moves a refresh token an older version left in the settings file to the secret store (start
    // only, no lock held). Returns the token when it is to serve this run from memory.
    static std::optional<std::string> moveStoredRefreshToken(ConfigurationSettings& settings,
                                                             SecretStore& secrets);

private:
    void TeamsConnectionStatusMonitorThreadMainMethod(std::stop_token stop);
    // Steps 4 to 8 of the monitor thread; the closing steps follow whatever it returns.
    void connectAndPoll(const std::stop_token& stop);
    void TeamsRefreshTokenRequest(std::stop_token stop);
    TokenReply GetBearerTokenWithUserSignIn(const std::stop_token& stop);
    // After a sign-in without a code: the alert for a page that could not be reached.
    void tellSignInPageFailure(const std::stop_token& stop);
    // Takes the tokens over unless a reset came after `generation`; false when it did.
    bool adopt(const TeamsTokens& tokens, std::uint64_t generation, const std::stop_token& stop);
    // Forgets the refresh token the endpoint refused, unless a reset or another adoption came after.
    void forgetRefusedToken(std::uint64_t generation);
    // Whether no reset came after `generation`.
    bool sameGeneration(std::uint64_t generation);
    // The monitor's reconnects stop (why: for the debug log) or go on again.
    void stopAutomaticSignIn(std::string_view why);
    void resumeAutomaticSignIn(std::string_view reason);

    // Runs fn on the main thread and waits until it ran or stop is asked; false when stopped first
    // (fn may still run later, while this object lives).
    bool onMain(const std::stop_token& stop, std::function<void()> fn);
    // Waits for the redemption turn; false when stopped first.
    bool beginRedemption(const std::stop_token& stop);
    bool tryBeginRedemption();
    void endRedemption();
    // Pauses on the clock for d, ending early when stop is asked.
    void pause(const std::stop_token& stop, std::chrono::milliseconds d);

    World world_;
    const TeamsConfig config_;
    HttpClient tokenHttp_;
    HttpClient graphHttp_;
    TeamsTokenClient tokenClient_;
    GraphPresenceClient presenceClient_;

    std::atomic<bool> bthreadActive_{false};
    std::atomic<bool> bAutomatic_{false};
    std::atomic<bool> bRefreshing_{false};  // bTeamsServerConnectionRefreshing
    std::atomic<bool> refreshRunning_{false};
    std::atomic<std::int64_t> nRefreshTokenTimerInterval_{0};
    std::atomic<bool> automaticStopped_{false};

    // The tokens and the reset generation; never held across a secret store call (the keyring may
    // take its time).
    std::mutex tokenMutex_;
    std::string accessToken_;
    std::string refreshToken_;
    std::uint64_t generation_ = 0;
    // Serialises the secret store's writes, so a reset's removal follows an adoption's save.
    std::mutex secretWriteMutex_;

    std::mutex redeemMutex_;
    std::condition_variable_any redeemChanged_;
    bool redeeming_ = false;

    // A poll result is applied and a disconnect's "Offline" shown under this lock, so a result
    // still on its way after the disconnect is dropped, never shown over the "Offline".
    std::mutex statusMutex_;

    // Main thread only.
    std::jthread monitor_;
    std::jthread refresh_;
    // Work handed to the main thread runs only while this lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The pending reconnect after its pause (main thread).
    std::optional<MainLoop::TimerId> reconnectTimer_;
};
