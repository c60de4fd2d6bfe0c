#include "connections/teams/TeamsService.h"

#include <algorithm>
#include <future>
#include <utility>

#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/core/ManageConnections.h"
#include "connections/teams/TeamsApp.h"
#include "connections/teams/TeamsStatusWords.h"
#include "core/Alerts.h"
#include "core/Clock.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/MainLoop.h"
#include "core/RunOnMain.h"
#include "core/SecretStore.h"
#include "core/SignInWebData.h"
#include "services/teams/Pkce.h"
#include "services/teams/SignInPrompt.h"
#include "services/teams/TeamsHttp.h"

namespace {

void Log(std::string_view line) { sharedDebugLog().WriteToLogFile(line); }

constexpr std::string_view kAlertTitle = "Signalcast";
constexpr std::string_view kUnavailableKey = "teams-service-unavailable";
constexpr std::string_view kSignInUnreachableKey = "teams-signin-unreachable";

}  // namespace

TeamsService::TeamsService(World world)
    : world_(std::move(world)),
      config_(TeamsConfig::read(world_.settings)),
      tokenHttp_(world_.http, TeamsHttpPolicy()),
      graphHttp_(world_.http, TeamsHttpPolicy()),
      tokenClient_(tokenHttp_, config_),
      presenceClient_(graphHttp_, config_) {
    if (!world_.localize) world_.localize = KeyAsText;
    // No thread runs yet.
    if (auto token = moveStoredRefreshToken(world_.settings, world_.secrets)) {
        std::lock_guard tokens(tokenMutex_);
        refreshToken_ = std::move(*token);
    }
}

TeamsService::~TeamsService() { shutdown(); }

void TeamsService::shutdown() {
    if (reconnectTimer_) world_.loop.stopTimer(*std::exchange(reconnectTimer_, std::nullopt));
    monitor_.request_stop();
    refresh_.request_stop();
    if (world_.prompt) world_.prompt->closeSignInWindow();
    // Every wait of the two threads ends on a stop request: the joins are short.
    if (monitor_.joinable()) monitor_.join();
    if (refresh_.joinable()) refresh_.join();
    alive_.reset();
}

std::optional<std::string> TeamsService::moveStoredRefreshToken(ConfigurationSettings& settings,
                                                                SecretStore& secrets) {
    // The secret store is called under no lock (the keyring may be slow).
    const auto legacy = settings.ReadSettings_RefreshToken_Teams();
    if (!legacy) return std::nullopt;
    std::optional<std::string> forThisRun;
    if (!legacy->empty() && !secrets.load(kSecretConnection, kSecretKind)) {
        // Read once as the stored token; without a working secret store it lasts for this run only.
        forThisRun = *legacy;
        const bool saved = secrets.save(kSecretConnection, kSecretKind, *legacy);
        if (secrets.unanswered()) {
            // The keyring may well keep it at a later start: the record waits in the settings.
            Log("TeamsApp the stored refresh token stays in the settings and serves this run from memory: "
                "the keyring did not answer");
            return forThisRun;
        }
        if (saved && secrets.persistent())
            Log("TeamsApp the stored refresh token moved to the keyring");
        else if (saved)
            Log("TeamsApp the stored refresh token is kept in memory for this run only: no keyring keeps it");
        else
            Log("TeamsApp the stored refresh token could not be moved to the keyring; kept for this run");
    }
    // Never again in clear text in the settings file, nor in a copy of it moved aside as damaged
    // (the write takes mutexSaveSettings itself).
    settings.eraseEverywhere(PlainKey::RefreshToken_Teams);
    return forThisRun;
}

// ---- Hand-offs and waits

bool TeamsService::onMain(const std::stop_token& stop, std::function<void()> fn) {
    return runOnMainUnlessStopped(
        world_.loop, stop,
        [alive = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
            if (alive.lock()) fn();
        },
        AfterStop::StillRun);
}

bool TeamsService::beginRedemption(const std::stop_token& stop) {
    std::unique_lock lock(redeemMutex_);
    if (!redeemChanged_.wait(lock, stop, [this] { return !redeeming_; })) return false;
    redeeming_ = true;
    return true;
}

bool TeamsService::tryBeginRedemption() {
    std::lock_guard lock(redeemMutex_);
    if (redeeming_) return false;
    redeeming_ = true;
    return true;
}

void TeamsService::endRedemption() {
    {
        std::lock_guard lock(redeemMutex_);
        redeeming_ = false;
    }
    redeemChanged_.notify_all();
}

void TeamsService::pause(const std::stop_token& stop, std::chrono::milliseconds d) {
    const Clock::Duration end = world_.clock.now() + std::chrono::duration_cast<Clock::Duration>(d);
    while (!stop.stop_requested()) {
        const Clock::Duration now = world_.clock.now();
        if (now >= end) return;
        world_.clock.sleepFor(std::min<Clock::Duration>(end - now, kStopCheck));
    }
}

// ---- Hooks

std::optional<std::string> TeamsService::mapUserStatus(std::string_view userStatus) {
    if (const auto status = TeamsStatusForUserStatus(userStatus)) return std::string(*status);
    return world_.teams.teamsCurrentStatus();
}

// ---- Connect, disconnect, reconnect

void TeamsService::ConnectToTeamsServer() {
    if (bthreadActive_) {
        Log("TeamsApp a connection attempt is running: the connect is refused");
        return;
    }
    if (!bAutomatic_) resumeAutomaticSignIn("Connect was pressed");
    // The thread before has passed its last hand-off: joining it is immediate.
    if (monitor_.joinable()) monitor_.join();
    bthreadActive_ = true;
    monitor_ =
        std::jthread([this](std::stop_token stop) { TeamsConnectionStatusMonitorThreadMainMethod(stop); });
}

void TeamsService::DisconnectFromServer() {
    monitor_.request_stop();
    if (world_.prompt) world_.prompt->closeSignInWindow();
    std::lock_guard lock(statusMutex_);
    world_.teams.SetbTeamsStatusBusy(false);
    world_.teams.SetteamsUserStatus("Offline");
    // A reconnect's disconnect leaves the lights as they are.
    if (bRefreshing_.exchange(false)) return;
    world_.teams.SetTeamsStatus();
}

void TeamsService::RefreshTeamsServerConnection() {
    // The pause is a main-loop timer: the reconnect tick must not hold the main thread.
    if (reconnectTimer_) world_.loop.stopTimer(*reconnectTimer_);
    reconnectTimer_ = world_.loop.startTimer(kReconnectPause, false, [this] {
        reconnectTimer_.reset();
        bRefreshing_ = true;
        DisconnectFromServer();
        SetbTeamsAutomaticConnection(true);
        ConnectToTeamsServer();
    });
}

bool TeamsService::automaticSignInStopped(ConnectionId) { return automaticStopped_; }

void TeamsService::stopAutomaticSignIn(std::string_view why) {
    automaticStopped_ = true;
    Log("TeamsApp automatic sign-in stopped: " + std::string(why) + "; it resumes when Connect is pressed");
}

void TeamsService::resumeAutomaticSignIn(std::string_view reason) {
    if (automaticStopped_.exchange(false)) Log("TeamsApp automatic sign-in resumes: " + std::string(reason));
}

// ---- The monitor thread

void TeamsService::TeamsConnectionStatusMonitorThreadMainMethod(std::stop_token stop) {
    Log("TeamsApp Connecting to SFB Server...");
    onMain(stop, [this] {
        world_.requests.DisableConnectButtonInMainThread();
        world_.requests.EnableCancelConnectButtonInMainThread();
        world_.manager.SetbTeamsConnectedNow(false);
    });
    connectAndPoll(stop);
    // Closing steps; after a stop they are queued without waiting.
    onMain(stop, [this] {
        world_.requests.EnableConnectButtonInMainThread();
        world_.requests.DisableCancelConnectButtonInMainThread();
        world_.manager.SetbTeamsConnectedNow(false);
    });
    bthreadActive_ = false;
}

void TeamsService::connectAndPoll(const std::stop_token& stop) {
    if (!world_.timers.isNetworkAvailable()) {
        Log("Unable to connect to Teams server.");
        if (!bAutomatic_) {
            const std::string text = world_.localize(kUnavailableKey);
            onMain(stop, [this, text] { (void)world_.alerts.display(kAlertTitle, text); });
        }
        return;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(tokenMutex_);
        generation = generation_;
    }
    // The stored token, read under no lock; a secret store that holds none (or cannot be read)
    // leaves the token this run already had (after a reset or a refusal, none), and so does a reset
    // that came while it was read.
    auto stored = world_.secrets.load(kSecretConnection, kSecretKind);
    {
        std::lock_guard lock(tokenMutex_);
        if (stored && generation == generation_) refreshToken_ = std::move(*stored);
        accessToken_.clear();
        generation = generation_;
    }
    if (stop.stop_requested()) return;

    bool signIn = false;
    {
        std::lock_guard lock(tokenMutex_);
        signIn = refreshToken_.empty();
    }
    if (!signIn) {
        if (!beginRedemption(stop)) return;
        std::string token;
        {
            // Read inside the turn: a refresh that just ended may have rotated it.
            std::lock_guard lock(tokenMutex_);
            token = refreshToken_;
            generation = generation_;
        }
        const TokenReply reply = tokenClient_.GetBearerTokenUsingRefreshToken(token, stop);
        bool adopted = false;
        if (reply.outcome == TokenReply::Outcome::Complete) {
            adopted = adopt(*reply.tokens, generation, stop);
        } else if (reply.outcome == TokenReply::Outcome::Refused) {
            forgetRefusedToken(generation);
            // The sign-in is over: the user is asked once, here, and not again by the monitor.
            stopAutomaticSignIn("the identity platform refused the refresh token (" + reply.error + ")");
            signIn = true;
        }
        endRedemption();
        // A passing failure (network, time-out, the server busy or failing) keeps the stored token
        // for the next attempt; the user who pressed Connect is told, as when the network is down.
        if (reply.outcome == TokenReply::Outcome::Failed && !bAutomatic_ && !stop.stop_requested()) {
            const std::string text = world_.localize(kUnavailableKey);
            onMain(stop, [this, text] { (void)world_.alerts.display(kAlertTitle, text); });
        }
        if (!adopted && !signIn) return;
    }
    if (signIn) {
        const TokenReply reply = GetBearerTokenWithUserSignIn(stop);
        if (stop.stop_requested()) return;
        if (reply.outcome != TokenReply::Outcome::Complete) {
            // Without the network the attempt just ends; the reconnect tick tries again, unless a
            // refusal has stopped it.
            if (!world_.timers.isNetworkAvailable()) return;
            Log("TeamsApp the sign-in gave no token: disconnecting");
            onMain(stop, [this] { world_.requests.DisconnectTeams(); });
            return;
        }
        if (!adopt(*reply.tokens, generation, stop)) return;
    }

    if (!onMain(stop, [this] { world_.manager.SetbTeamsConnectedNow(true); })) return;
    while (!stop.stop_requested()) {
        std::string accessToken;
        {
            std::lock_guard lock(tokenMutex_);
            accessToken = accessToken_;
        }
        const PresenceReply presence = presenceClient_.GetPresenceFromMicrosoftGraph(accessToken, stop);
        if (presence.kind == PresenceReply::Kind::None) break;
        if (presence.kind == PresenceReply::Kind::Word) {
            std::lock_guard lock(statusMutex_);
            if (stop.stop_requested()) break;  // a disconnect came while the answer was on its way
            world_.teams.SetteamsUserStatus(presence.word);
            world_.teams.SetTeamsStatus();
        }
        pause(stop, kPollPeriod);
    }
}

TokenReply TeamsService::GetBearerTokenWithUserSignIn(const std::stop_token& stop) {
    const PkcePair pkce = MakePkcePair();
    const std::string state = RandomUrlSafeToken(24);
    if (pkce.verifier.empty() || state.empty())
        return {TokenReply::Outcome::Failed, std::nullopt, "no randomness"};
    if (!world_.prompt) return {TokenReply::Outcome::Failed, std::nullopt, "no sign-in window"};
    // The sign-in page, like every Teams request, only over https or to a loopback address.
    if (!TeamsAddressAllowed(config_.authorizeEndpoint())) {
        Log("TeamsApp the sign-in page is neither https nor on this machine: no sign-in");
        return {TokenReply::Outcome::Failed, std::nullopt, "sign-in page refused"};
    }
    const SignInRequest request{config_.authorizeUrl(pkce.challenge, state), config_.redirectUri, state};
    auto outcome = std::make_shared<std::future<std::optional<std::string>>>();
    if (!onMain(stop,
                [this, outcome, request] { *outcome = world_.prompt->DisplayTeamsSignInWindow(request); }))
        return {TokenReply::Outcome::Failed, std::nullopt, "stopped"};
    if (!outcome->valid()) return {TokenReply::Outcome::Failed, std::nullopt, "no sign-in window"};
    while (outcome->wait_for(kStopCheck) != std::future_status::ready)
        if (stop.stop_requested()) return {TokenReply::Outcome::Failed, std::nullopt, "stopped"};
    const std::optional<std::string> code = outcome->get();
    // This sign-in's own result: without a code there is nothing to redeem.
    if (!code || code->empty()) {
        Log("TeamsApp the sign-in ended without an authorization code");
        tellSignInPageFailure(stop);
        return {TokenReply::Outcome::Failed, std::nullopt, "no code"};
    }
    Log("TeamsApp Authorization Code received, length " + std::to_string(code->size()));
    if (!beginRedemption(stop)) return {TokenReply::Outcome::Failed, std::nullopt, "stopped"};
    TokenReply reply = tokenClient_.GetBearerTokenForCode(*code, pkce.verifier, stop);
    endRedemption();
    return reply;
}

void TeamsService::tellSignInPageFailure(const std::stop_token& stop) {
    // A sign-in the user started says why its page never came; the user's own close says nothing,
    // and reconnects stay silent.
    if (bAutomatic_) return;
    auto failure = std::make_shared<std::string>();
    if (!onMain(stop, [this, failure] { *failure = world_.prompt->pageFailure(); }) || failure->empty())
        return;
    Log("TeamsApp the sign-in page could not be reached: " + *failure);
    const std::string text = WithValue(world_.localize(kSignInUnreachableKey), *failure);
    onMain(stop, [this, text] { (void)world_.alerts.display(kAlertTitle, text); });
}

// ---- Tokens

bool TeamsService::adopt(const TeamsTokens& tokens, std::uint64_t generation, const std::stop_token& stop) {
    {
        std::lock_guard lock(tokenMutex_);
        if (generation != generation_) {
            Log("TeamsApp a token answer from before the session reset is dropped");
            return false;
        }
        accessToken_ = tokens.accessToken;
        refreshToken_ = tokens.refreshToken;
        resumeAutomaticSignIn("new tokens were taken over");
    }
    {
        std::lock_guard writes(secretWriteMutex_);
        // A reset since removes the token; its removal waits for this write.
        if (sameGeneration(generation) &&
            !world_.secrets.save(kSecretConnection, kSecretKind, tokens.refreshToken))
            Log("TeamsApp the refresh token could not be stored");
    }
    const std::int64_t interval = RefreshIntervalFromExpiresIn(tokens.expiresIn);
    nRefreshTokenTimerInterval_ = interval;
    Log("TeamsApp tokens taken over, refresh every " + std::to_string(interval) + " s");
    if (interval > 0) {
        onMain(stop, [this] {
            world_.timers.stoptimerTeamsRefreshAccessToken();
            world_.timers.starttimerTeamsRefreshAccessToken();
        });
    }
    return true;
}

void TeamsService::forgetRefusedToken(std::uint64_t generation) {
    {
        std::lock_guard lock(tokenMutex_);
        if (generation != generation_) return;
        Log("TeamsApp the refresh token was refused: it is forgotten");
        accessToken_.clear();
        refreshToken_.clear();
    }
    std::lock_guard writes(secretWriteMutex_);
    if (!world_.secrets.remove(kSecretConnection, kSecretKind))
        Log("TeamsApp the refresh token could not be removed");
}

bool TeamsService::sameGeneration(std::uint64_t generation) {
    std::lock_guard lock(tokenMutex_);
    return generation == generation_;
}

void TeamsService::processTeamsRefreshTokenRequest() {
    if (refreshRunning_) return;
    if (refresh_.joinable()) refresh_.join();  // it has ended
    refreshRunning_ = true;
    refresh_ = std::jthread([this](std::stop_token stop) {
        TeamsRefreshTokenRequest(stop);
        refreshRunning_ = false;
    });
}

void TeamsService::TeamsRefreshTokenRequest(std::stop_token stop) {
    // A redemption under way (sign-in, the monitor's refresh): this tick does nothing.
    if (!tryBeginRedemption()) return;
    std::string token;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(tokenMutex_);
        token = refreshToken_;
        generation = generation_;
    }
    if (!token.empty()) {
        const TokenReply reply = tokenClient_.GetBearerTokenUsingRefreshToken(token, stop);
        // Without a complete answer everything stays and the timer tries again one interval later,
        // except a refused token: it is never sent again, and the monitor's next attempt signs in.
        if (reply.outcome == TokenReply::Outcome::Complete)
            adopt(*reply.tokens, generation, stop);
        else if (reply.outcome == TokenReply::Outcome::Refused)
            forgetRefusedToken(generation);
    }
    endRedemption();
}

void TeamsService::ResetSession() {
    {
        std::lock_guard lock(tokenMutex_);
        ++generation_;
        accessToken_.clear();
        refreshToken_.clear();
    }
    {
        std::lock_guard writes(secretWriteMutex_);
        if (!world_.secrets.remove(kSecretConnection, kSecretKind))
            Log("TeamsApp the refresh token could not be removed");
    }
    world_.webData.clearSignInWebData();
    Log("TeamsApp session reset");
}
