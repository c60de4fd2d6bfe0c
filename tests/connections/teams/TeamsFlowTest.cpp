// The Teams connection end to end: the service over the connect requests, the timers and a
// scripted sign-in, against https mocks of the identity platform and Graph, with simulated lights.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <sstream>

#include "connections/ConnectionsWindowFixture.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/teams/TeamsService.h"
#include "connections/window/ConnectDispatcher.h"
#include "core/DebugLog.h"
#include "core/MemorySecretStore.h"
#include "core/SharedLocks.h"
#include "core/SignInWebData.h"
#include "services/teams/Pkce.h"
#include "services/teams/SignInPrompt.h"
#include "support/HttpsMockServer.h"
#include "support/Patience.h"

namespace {

using namespace std::chrono_literals;
using Outcome = std::optional<std::string>;

constexpr const char* kTokenPath = "/common/oauth2/token";
constexpr const char* kPresencePath = "/beta/me/presence";

std::string Tokens(const std::string& access, const std::string& refresh,
                   const std::string& expires = "3599") {
    return R"({"token_type":"Bearer","access_token":")" + access + R"(","expires_in":")" + expires +
           R"(","refresh_token":")" + refresh + R"("})";
}
std::string Presence(const std::string& availability, const std::string& activity = "Available") {
    return R"({"availability":")" + availability + R"(","activity":")" + activity + R"("})";
}

// A sign-in window that answers as scripted: with a code, without one, or not yet (held until
// answered or closed). Main thread only, as the real one.
class ScriptedSignIn final : public SignInPrompt {
public:
    std::future<Outcome> DisplayTeamsSignInWindow(const SignInRequest& request) override {
        closeSignInWindow();
        requests.push_back(request);
        promise_ = std::promise<Outcome>();
        auto future = promise_.get_future();
        open_ = true;
        if (!answers.empty()) {
            answer(answers.front());
            answers.pop_front();
        }
        return future;
    }
    void closeSignInWindow() override {
        if (open_) answer(std::nullopt);
    }
    std::string pageFailure() const override { return failure; }
    void answer(Outcome code) {
        open_ = false;
        promise_.set_value(std::move(code));
    }
    bool isOpen() const { return open_; }

    std::deque<Outcome> answers;  // empty: the window stays open
    std::vector<SignInRequest> requests;
    std::string failure;  // why the page could not be loaded, for every sign-in from now on

private:
    std::promise<Outcome> promise_;
    bool open_ = false;
};

// A secret store that keeps nothing (a keyring without a usable collection).
class NoKeepingStore final : public SecretStore {
public:
    std::optional<std::string> load(std::string_view, std::string_view) override { return std::nullopt; }
    bool save(std::string_view, std::string_view, std::string_view) override { return false; }
    bool remove(std::string_view, std::string_view) override { return true; }
    bool persistent() const override { return false; }
};

// The in-memory store, checking at every call whether another thread could take the settings lock
// (a keyring may take its time; a settings save must not wait for it).
class LockWatchingStore final : public SecretStore {
public:
    std::optional<std::string> load(std::string_view c, std::string_view k) override {
        watch();
        return memory_.load(c, k);
    }
    bool save(std::string_view c, std::string_view k, std::string_view v) override {
        watch();
        return memory_.save(c, k, v);
    }
    bool remove(std::string_view c, std::string_view k) override {
        watch();
        return memory_.remove(c, k);
    }
    bool persistent() const override { return false; }
    int calls = 0;
    int underLock = 0;

private:
    void watch() {
        ++calls;
        const bool free = std::async(std::launch::async, [] {
                              if (!mutexSaveSettings.try_lock()) return false;
                              mutexSaveSettings.unlock();
                              return true;
                          }).get();
        if (!free) ++underLock;
    }
    MemorySecretStore memory_;
};

class CountingWebData final : public SignInWebData {
public:
    void clearSignInWebData() override { ++clears; }
    std::atomic<int> clears{0};
};

// Replies of one path handed out one at a time: a request waits (bounded) for the next reply the
// test queues, so the poll loop goes exactly as far as the test lets it.
class ReplyQueue {
public:
    void push(MockResponse r) {
        {
            std::lock_guard lock(mutex_);
            replies_.push_back(std::move(r));
        }
        changed_.notify_all();
    }
    // The reply for every request that finds none queued, from now on.
    void always(MockResponse r) {
        {
            std::lock_guard lock(mutex_);
            standing_ = std::move(r);
        }
        changed_.notify_all();
    }
    void serve(MockResponse& out) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, 10s, [&] { return closed_ || standing_ || !replies_.empty(); });
        --waiting_;
        ++served_;
        if (replies_.empty()) {
            out = standing_ ? *standing_ : MockResponse{503, {}, "closed", "text/plain"};
            return;
        }
        out = std::move(replies_.front());
        replies_.pop_front();
        changed_.notify_all();
    }
    // Whether a request waits for a reply that is not there.
    bool waitingNow() const {
        std::lock_guard lock(mutex_);
        return waiting_ > 0 && replies_.empty();
    }
    int served() const {
        std::lock_guard lock(mutex_);
        return served_;
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<MockResponse> replies_;
    std::optional<MockResponse> standing_;
    int waiting_ = 0;
    int served_ = 0;
    bool closed_ = false;
};

MockResponse Json(int status, std::string body) {
    return MockResponse{status, {}, std::move(body), "application/json"};
}

class TeamsFlow : public ConnectionsWindowFixture {
protected:
    TeamsFlow() : alertsOnLoop(loop.get()), timers(*loop, *manager, *set, selection) {
        mock.on("POST", kTokenPath, [this](const MockRequest&, MockResponse& r) { tokens.serve(r); });
        mock.on("GET", kPresencePath, [this](const MockRequest&, MockResponse& r) { presence.serve(r); });
        settings->store(PlainKey::TeamsIdentityBaseUrl, mock.origin("login.test"));
        settings->store(PlainKey::TeamsGraphBaseUrl, mock.origin("graph.test"));
        settings->store(PlainKey::TeamsClientSecret, "client-secret-Q9");
        timers.setReachabilityCheck([this] { return std::optional<bool>(network.load()); });
        requests.setOperations(dispatcher);
        timers.setOperations(dispatcher);
        requests.setTeamsTokenTimerStop([this] { timers.stoptimerTeamsRefreshAccessToken(); });
        plugLights({{4, "TEAMS"}});
        setLook(set->teams(), GridStatus::Busy, 0, "color-red");
        setLook(set->teams(), GridStatus::Available, 0, "color-green");
        manager->SetRowChecked(manager->GetIndexOf(ConnectionId::Teams), true);
        manager->SetbTeamsEnabled(true);
        set->teams().EnableApplicationConnection();
    }
    ~TeamsFlow() override {
        tokens.close();
        presence.close();
        if (service) {
            set->teams().setServiceHooks(nullptr);
            dispatcher->setEntry(ConnectionId::Teams, nullptr);
            service->shutdown();
            loop->runPending();
            service.reset();
        }
    }

    void start(SecretStore* store = nullptr) {
        HttpConfig http;
        http.caFile = mock.caFile();
        http.connectTo = mock.connectTo();
        service = std::make_shared<TeamsService>(
            TeamsService::World{set->teams(), *manager, requests, timers, *loop, serviceClock, alertsOnLoop,
                                KeyAsText, *settings, store ? *store : secrets, webData, &signIn, http});
        dispatcher->setEntry(ConnectionId::Teams, service);
        set->teams().setServiceHooks(service);
    }
    // A stored token redeemed at the user's Connect; the poll waits after its first answer, "Busy".
    void connectWithAStoredToken() {
        secrets.save("TEAMS", "refresh-token", "refresh-0");
        start();
        tokens.push(Json(200, Tokens("access-1", "refresh-1")));
        presence.push(Json(200, Presence("Busy")));
        userConnect();
        ASSERT_TRUE(pumpUntil([this] { return presence.waitingNow(); }));
    }
    // The user's Connect in the Connections window.
    void userConnect() { requests.buttonConnect_Clicked(ConnectionId::Teams, {}); }
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = kPatience) {
        return loop->runUntil(pred, bound);
    }
    // The reconnect monitor's tick and the pause before its reconnect.
    void reconnectTick() {
        timers.onTimerMonitorTeamsServerConnectionElapses();
        loop->advance(TeamsService::kReconnectPause);
    }
    bool attemptEnded() {
        return pumpUntil([this] { return !service->bthreadForTeamsConnectionStatusMonitorActive(); });
    }
    // A minute of the reconnect monitor's ticks, each attempt let to its end.
    void aMinuteOfTicks() {
        for (int tick = 0; tick < 6; ++tick) {
            loop->advance(ConnectionTimers::kMonitorInterval + TeamsService::kReconnectPause);
            ASSERT_TRUE(attemptEnded());
        }
    }
    std::size_t tokenRequests() { return mock.requestsTo(kTokenPath).size(); }
    std::optional<std::string> stored() { return secrets.load("TEAMS", "refresh-token"); }
    std::string settingsFileText() {
        EXPECT_TRUE(settings->flush());
        std::ifstream in(settings->file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::multimap<std::string, std::string> form(std::size_t i) {
        const auto sent = mock.requestsTo(kTokenPath);
        std::multimap<std::string, std::string> fields;
        if (i >= sent.size()) return fields;
        std::istringstream body(sent[i].body);
        std::string pair;
        while (std::getline(body, pair, '&')) {
            const auto eq = pair.find('=');
            fields.emplace(pair.substr(0, eq), pair.substr(eq + 1));
        }
        return fields;
    }

    // The queues outlive the mock, whose handlers wait on them.
    ReplyQueue tokens;
    ReplyQueue presence;
    HttpsMockServer mock{{"login.test", "graph.test"}};
    RecordingAlerts alertsOnLoop;
    VirtualClock serviceClock;
    ConnectionTimers timers;
    std::shared_ptr<ConnectDispatcher> dispatcher = std::make_shared<ConnectDispatcher>();
    MemorySecretStore secrets;
    CountingWebData webData;
    ScriptedSignIn signIn;
    std::atomic<bool> network{true};
    std::shared_ptr<TeamsService> service;
};

TEST_F(TeamsFlow, SignInKeepsTheTokenInTheSecretStoreRefreshesItAndTheLightFollowsPresence) {
    start();
    signIn.answers.push_back(std::string("auth-code-7"));
    tokens.push(Json(200, Tokens("access-secret-1", "refresh-secret-1")));
    presence.push(Json(200, Presence("Busy", "InAMeeting")));
    userConnect();

    ASSERT_TRUE(pumpUntil([this] { return presence.waitingNow(); }));
    ASSERT_TRUE(pumpUntil([this] { return set->teams().teamsCurrentStatus() == "Busy"; }));
    // The light follows the status word on the monitor thread: await it, not a moment after the word.
    ASSERT_TRUE(pumpUntil([this] { return show(0).red > 0; }));
    EXPECT_EQ(show(0).green, 0);
    EXPECT_TRUE(set->teams().bTeamsStatusBusy());
    EXPECT_TRUE(manager->bTeamsConnectedNow());
    EXPECT_EQ(stored(), "refresh-secret-1");
    EXPECT_EQ(settingsFileText().find("refresh-secret-1"), std::string::npos)
        << "a token in the settings file";

    // The sign-in: the code of this sign-in with its verifier, the state of this request.
    ASSERT_EQ(signIn.requests.size(), 1u);
    const SignInRequest& request = signIn.requests[0];
    EXPECT_EQ(request.redirectUri, "http://localhost:8091/auth");
    EXPECT_NE(request.authorizeUrl.find("&state=" + request.state), std::string::npos);
    const auto redeemed = form(0);
    EXPECT_EQ(redeemed.find("code")->second, "auth-code-7");
    EXPECT_NE(request.authorizeUrl.find("code_challenge=" +
                                        PkceChallengeFor(redeemed.find("code_verifier")->second)),
              std::string::npos);
    EXPECT_EQ(mock.requestsTo(kPresencePath).at(0).header("Authorization"), "Bearer access-secret-1");
    EXPECT_EQ(service->nRefreshTokenTimerInterval(), 3300);
    EXPECT_TRUE(timers.isTokenRefreshRunning());

    // A tick of the refresh timer rotates the token.
    tokens.push(Json(200, Tokens("access-secret-2", "refresh-secret-2", "1800")));
    loop->advance(3300s);
    ASSERT_TRUE(pumpUntil([this] { return stored() == "refresh-secret-2"; }));
    EXPECT_EQ(form(1).find("refresh_token")->second, "refresh-secret-1");
    EXPECT_EQ(service->nRefreshTokenTimerInterval(), 1800);
    presence.push(Json(200, Presence("Available")));
    ASSERT_TRUE(pumpUntil([this] { return set->teams().teamsCurrentStatus() == "Online"; }));
    ASSERT_TRUE(pumpUntil([this] { return show(0).green > 0; }));
    ASSERT_TRUE(pumpUntil([this] { return presence.waitingNow(); }));
    EXPECT_EQ(mock.requestsTo(kPresencePath).back().header("Authorization"), "Bearer access-secret-2");

    // The user's Cancel: the light shows Offline, the attempt ends at once (the waiting poll is stopped).
    requests.buttonCancelConnect_Clicked(ConnectionId::Teams);
    EXPECT_EQ(set->teams().teamsCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);
    EXPECT_TRUE(attemptEnded());
    EXPECT_FALSE(timers.isTokenRefreshRunning());
    EXPECT_EQ(manager->triedLastTime(ConnectionId::Teams), "No");

    // Nothing secret reached the debug log.
    std::ifstream log(sharedDebugLog().logFile());
    std::stringstream text;
    text << log.rdbuf();
    ASSERT_NE(text.str().find("TeamsApp"), std::string::npos);
    for (const char* secret :
         {"access-secret", "refresh-secret", "auth-code-7", "client-secret-Q9", request.state.c_str()})
        EXPECT_EQ(text.str().find(secret), std::string::npos) << secret;
}

TEST_F(TeamsFlow, ARefusedRefreshTokenIsForgottenAndTheSameAttemptAsksForASignInAServerErrorKeepsIt) {
    // A token left in the settings file is taken into the secret store on start; a copy of the file
    // moved aside as damaged loses it too.
    settings->store(PlainKey::RefreshToken_Teams, "refresh-old");
    const std::filesystem::path damaged = settings->file().string() + ".corrupt-1";
    std::ofstream(damaged) << "{\"RefreshToken_Teams\": \"refresh-old\", \"Other";
    start();
    EXPECT_EQ(stored(), "refresh-old");
    EXPECT_FALSE(settings->read(PlainKey::RefreshToken_Teams).has_value());
    EXPECT_EQ(settingsFileText().find("refresh-old"), std::string::npos);
    std::stringstream damagedText;
    damagedText << std::ifstream(damaged).rdbuf();
    EXPECT_EQ(damagedText.str().find("refresh-old"), std::string::npos) << damagedText.str();
    // The store keeps it in memory only, and the log says so.
    std::stringstream log;
    log << std::ifstream(sharedDebugLog().logFile()).rdbuf();
    EXPECT_NE(log.str().find("TeamsApp the stored refresh token is kept in memory for this run only"),
              std::string::npos);

    tokens.push(MockResponse{503, {}, "<html>busy</html>", "text/html"});
    userConnect();
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(stored(), "refresh-old") << "a server error must keep the token";
    EXPECT_TRUE(signIn.requests.empty());

    // The reconnect tick's attempt meets the refusal and opens the sign-in, without the user.
    tokens.push(Json(400, R"({"error":"invalid_grant","error_description":"expired"})"));
    signIn.answers.push_back(std::nullopt);  // the user closes the window
    reconnectTick();
    ASSERT_TRUE(attemptEnded());
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(signIn.requests.size(), 1u);
    EXPECT_EQ(mock.requestsTo(kTokenPath).size(), 2u) << "no code, no token request";
    // Window closed: the connection is disconnected and not tried again.
    EXPECT_EQ(manager->triedLastTime(ConnectionId::Teams), "No");
    // Only the server error of the user's Connect was told.
    EXPECT_EQ(alertsOnLoop.messages(), std::vector<std::string>{"teams-service-unavailable"});
}

// A refused refresh token asks for one sign-in and is not followed by attempts of the monitor:
// here the window closes while the network is away, so the request to connect stands.
TEST_F(TeamsFlow, ARefusedRefreshTokenEndsTheMonitorsAttemptsUntilConnect) {
    secrets.save("TEAMS", "refresh-token", "refresh-old");
    start();
    ASSERT_TRUE(timers.isMonitorRunning(ConnectionId::Teams));
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "Connect" : "start-up");
        const auto requestsBefore = tokenRequests();
        const auto windowsBefore = signIn.requests.size();
        tokens.push(Json(400, R"({"error":"invalid_grant"})"));
        if (byHand) {
            secrets.save("TEAMS", "refresh-token", "refresh-old-2");
            userConnect();
        } else {
            manager->SetTriedLastTime(ConnectionId::Teams, "Yes");
            requests.ConnectToTeamsServerIfRequired();
        }
        ASSERT_TRUE(pumpUntil([this] { return signIn.isOpen(); }));
        EXPECT_EQ(tokenRequests(), requestsBefore + 1);
        EXPECT_FALSE(stored().has_value());
        network = false;
        signIn.answer(std::nullopt);
        ASSERT_TRUE(attemptEnded());
        network = true;
        EXPECT_EQ(manager->triedLastTime(ConnectionId::Teams), "Yes");

        ASSERT_NO_FATAL_FAILURE(aMinuteOfTicks());
        EXPECT_EQ(signIn.requests.size(), windowsBefore + 1) << "one sign-in window per refusal";
        EXPECT_EQ(tokenRequests(), requestsBefore + 1);
    }
    std::ifstream log(sharedDebugLog().logFile());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("TeamsApp automatic sign-in stopped: the identity platform refused the refresh "
                              "token (invalid_grant)"),
              std::string::npos);

    // Connect: the user signs in; from then on the monitor reconnects with the new token again.
    signIn.answers.push_back(std::string("auth-code-2"));
    tokens.push(Json(200, Tokens("access-2", "refresh-2")));
    presence.push(Json(401, R"({"error":{"code":"InvalidAuthenticationToken"}})"));
    userConnect();
    ASSERT_TRUE(attemptEnded());
    ASSERT_EQ(stored(), "refresh-2");
    const auto requestsBefore = tokenRequests();
    tokens.push(Json(503, "busy"));
    loop->advance(ConnectionTimers::kMonitorInterval + TeamsService::kReconnectPause);
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(tokenRequests(), requestsBefore + 1);
    EXPECT_EQ(form(requestsBefore).find("refresh_token")->second, "refresh-2");
    EXPECT_EQ(stored(), "refresh-2") << "a server error keeps the token";
}

TEST_F(TeamsFlow, ARefreshTickWhoseTokenIsRefusedNeverSendsItAgain) {
    ASSERT_NO_FATAL_FAILURE(connectWithAStoredToken());

    tokens.push(Json(400, R"({"error":"invalid_grant"})"));
    service->processTeamsRefreshTokenRequest();
    ASSERT_TRUE(pumpUntil([this] { return !stored().has_value(); }));
    pumpUntil([] { return false; }, 200ms);
    service->processTeamsRefreshTokenRequest();
    pumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(mock.requestsTo(kTokenPath).size(), 2u);
}

// A refresh tick meeting an error: a passing one (the server busy or failing) keeps the token, opens
// no sign-in window, and the monitor's next attempt sends it again; any other forgets it, and the
// monitor's next attempt asks the user to sign in once.
TEST_F(TeamsFlow, ARefreshTickKeepsTheTokenOnlyThroughAPassingError) {
    ASSERT_NO_FATAL_FAILURE(connectWithAStoredToken());
    presence.push(Json(401, R"({"error":{"code":"InvalidAuthenticationToken"}})"));
    ASSERT_TRUE(attemptEnded());
    const struct {
        int status;
        const char* body;
        bool kept;
    } errors[] = {
        {503, R"({"error":"temporarily_unavailable","error_description":"try later"})", true},
        {500, R"({"error":"server_error"})", true},
        {400, R"({"error":"invalid_client","error_description":"AADSTS7000215"})", false},
        {400, R"({"error":"unauthorized_client"})", false},
        {400, R"({"error":{"code":"odd"}})", false},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.body);
        const std::string token = *stored();
        const auto before = tokenRequests();
        const auto windowsBefore = signIn.requests.size();
        tokens.push(Json(e.status, e.body));
        service->processTeamsRefreshTokenRequest();
        ASSERT_TRUE(pumpUntil([&] { return tokenRequests() == before + 1; }));
        if (e.kept) {
            // The monitor's attempt waits for the tick's redemption to end, then sends the token again.
            tokens.push(Json(e.status, e.body));
            reconnectTick();
            ASSERT_TRUE(attemptEnded());
            ASSERT_EQ(tokenRequests(), before + 2);
            EXPECT_EQ(form(before + 1).find("refresh_token")->second, token);
            EXPECT_EQ(stored(), token);
        } else {
            ASSERT_TRUE(pumpUntil([this] { return !stored().has_value(); }));
            // Nothing left to redeem: the user signs in, and the connection runs on the new token.
            const std::string renewed = token + "+";
            signIn.answers.push_back(std::string("auth-code-9"));
            tokens.push(Json(200, Tokens("access-9", renewed)));
            presence.push(Json(401, R"({"error":{"code":"InvalidAuthenticationToken"}})"));
            reconnectTick();
            ASSERT_TRUE(attemptEnded());
            ASSERT_EQ(tokenRequests(), before + 2);
            EXPECT_EQ(form(before + 1).find("grant_type")->second, "authorization_code");
            EXPECT_EQ(stored(), renewed);
        }
        EXPECT_EQ(signIn.requests.size(), windowsBefore + (e.kept ? 0 : 1));
    }
}

// Every answer of the token endpoint to the stored token, met at start-up or at the user's Connect,
// then a minute of the reconnect monitor's ticks. A passing failure keeps the token and tries it
// again at every tick, as without a network (a Connect by hand is told so once); any other answer
// forgets it and opens one sign-in window, and when that sign-in fails too the connection ends:
// "Offline", no attempt of its own.
// Then the way back: the endpoint answers again.
struct TokenAnswer {
    const char* name;
    MockResponse reply;
    bool passing;
};
enum class FirstAttempt { StartUp, Connect };
void PrintTo(const TokenAnswer& answer, std::ostream* out) { *out << answer.name; }
void PrintTo(FirstAttempt first, std::ostream* out) {
    *out << (first == FirstAttempt::Connect ? "Connect" : "StartUp");
}

class TeamsTokenAnswers : public TeamsFlow,
                          public testing::WithParamInterface<std::tuple<TokenAnswer, FirstAttempt>> {};

const TokenAnswer kTokenAnswers[] = {
    {"temporarily_unavailable", Json(400, R"({"error":"temporarily_unavailable"})"), true},
    {"server_error", Json(400, R"({"error":"server_error","error_description":"x"})"), true},
    {"status_5xx", Json(504, R"({"error":"gateway_gone"})"), true},
    {"not_JSON", MockResponse{502, {}, "<html>Bad gateway</html>", "text/html"}, true},
    {"transfer_error",
     MockResponse{200, {}, Tokens("access-x", "refresh-x"), "application/json", std::size_t{12}}, true},
    {"invalid_grant", Json(400, R"({"error":"invalid_grant"})"), false},
    {"invalid_client", Json(401, R"({"error":"invalid_client","error_description":"AADSTS7000215"})"), false},
    {"unauthorized_client", Json(400, R"({"error":"unauthorized_client"})"), false},
    {"interaction_required", Json(400, R"({"error":"interaction_required"})"), false},
    {"consent_required", Json(400, R"({"error":"consent_required"})"), false},
    {"login_required", Json(400, R"({"error":"login_required"})"), false},
    {"unknown_word", Json(400, R"({"error":"something_new"})"), false},
    {"error_not_text", Json(400, R"({"error":{"code":"odd"}})"), false},
    {"no_token_type", Json(200, R"({"access_token":"A","expires_in":"3599","refresh_token":"R"})"), false},
    {"value_missing", Json(200, R"({"token_type":"Bearer","access_token":"A","expires_in":"3599"})"), false},
};

TEST_P(TeamsTokenAnswers, OnlyAPassingFailureIsTriedAgainAnyOtherEndsWithOneSignIn) {
    const auto& [answer, first] = GetParam();
    const bool byHand = first == FirstAttempt::Connect;
    if (byHand) {
        // An earlier session shows Busy until its access token runs out.
        ASSERT_NO_FATAL_FAILURE(connectWithAStoredToken());
        ASSERT_TRUE(pumpUntil([this] { return show(0).red > 0; }));
        presence.push(Json(401, R"({"error":{"code":"InvalidAuthenticationToken"}})"));
        ASSERT_TRUE(attemptEnded());
    } else {
        secrets.save("TEAMS", "refresh-token", "refresh-0");
        manager->SetTriedLastTime(ConnectionId::Teams, "Yes");
        start();
    }
    const std::string token = *stored();
    const auto before = tokenRequests();
    tokens.always(answer.reply);
    // Should a sign-in window open, the user signs in, and the code meets the same answer.
    signIn.answers.push_back(std::string("auth-code-1"));
    if (byHand)
        userConnect();
    else
        requests.ConnectToTeamsServerIfRequired();
    ASSERT_TRUE(attemptEnded());
    ASSERT_NO_FATAL_FAILURE(aMinuteOfTicks());

    EXPECT_EQ(tokenRequests() - before, answer.passing ? 7u : 2u) << "token requests";
    EXPECT_EQ(signIn.requests.size(), answer.passing ? 0u : 1u) << "sign-in windows";
    // A passing failure of the user's Connect tells the user once, as a network down does; the
    // monitor's tries after it are silent.
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(alertsOnLoop.messages(), answer.passing && byHand
                                           ? std::vector<std::string>{"teams-service-unavailable"}
                                           : std::vector<std::string>{});
    EXPECT_EQ(stored(), answer.passing ? std::optional(token) : std::nullopt);
    EXPECT_EQ(manager->triedLastTime(ConnectionId::Teams), std::string(answer.passing ? "Yes" : "No"));
    // Passing failures leave the light as it was, as without a network; the end of the connection
    // shows "Offline".
    const bool busyShown = answer.passing && byHand;
    EXPECT_EQ(set->teams().teamsCurrentStatus(), busyShown ? "Busy" : "Offline");
    EXPECT_EQ(show(0).on, busyShown);

    // The way back: the endpoint answers again. After a passing failure the monitor's next tick
    // redeems the kept token; otherwise the user's Connect signs in anew.
    signIn.answers.clear();
    tokens.always(Json(200, Tokens("access-2", "refresh-2")));
    presence.push(Json(200, Presence("Available")));
    if (answer.passing) {
        loop->advance(ConnectionTimers::kMonitorInterval + TeamsService::kReconnectPause);
    } else {
        signIn.answers.push_back(std::string("auth-code-2"));
        userConnect();
    }
    ASSERT_TRUE(pumpUntil([this] { return show(0).green > 0; }));
    const auto redeemed = form(tokenRequests() - 1);
    if (answer.passing)
        EXPECT_EQ(redeemed.count("refresh_token") ? redeemed.find("refresh_token")->second : "", token);
    else
        EXPECT_EQ(redeemed.count("code") ? redeemed.find("code")->second : "", "auth-code-2");
    EXPECT_EQ(stored(), "refresh-2");
    EXPECT_EQ(signIn.requests.size(), answer.passing ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryAnswer, TeamsTokenAnswers,
                         testing::Combine(testing::ValuesIn(kTokenAnswers),
                                          testing::Values(FirstAttempt::StartUp, FirstAttempt::Connect)),
                         [](const testing::TestParamInfo<TeamsTokenAnswers::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    testing::PrintToString(std::get<1>(info.param));
                         });

TEST_F(TeamsFlow, NetworkDownAlertsOnlyWhenTheUserStartedTheAttempt) {
    start();
    network = false;
    userConnect();
    ASSERT_TRUE(attemptEnded());
    ASSERT_EQ(alertsOnLoop.messages(), std::vector<std::string>{"teams-service-unavailable"});
    EXPECT_TRUE(alertsOnLoop.shown()[0].onMainThread);

    requests.ConnectToTeamsServerIfRequired();  // start-up: automatic
    ASSERT_TRUE(attemptEnded());
    reconnectTick();  // a reconnect
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(alertsOnLoop.shown().size(), 1u);
    EXPECT_TRUE(mock.requests().empty());
}

TEST_F(TeamsFlow, AnUnreachableSignInPageIsSaidOnlyWhenTheUserStartedTheSignIn) {
    start();
    signIn.failure = "net::ERR_NAME_NOT_RESOLVED";
    signIn.answers.push_back(std::nullopt);
    userConnect();
    ASSERT_TRUE(attemptEnded());
    ASSERT_EQ(alertsOnLoop.messages(),
              std::vector<std::string>{"teams-signin-unreachable net::ERR_NAME_NOT_RESOLVED"});
    EXPECT_TRUE(alertsOnLoop.shown()[0].onMainThread);

    signIn.answers.push_back(std::nullopt);
    service->RefreshTeamsServerConnection();  // a reconnect stays silent
    loop->advance(TeamsService::kReconnectPause);
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(signIn.requests.size(), 2u);

    signIn.failure.clear();  // the user closed the window
    signIn.answers.push_back(std::nullopt);
    userConnect();
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(signIn.requests.size(), 3u);
    EXPECT_EQ(alertsOnLoop.shown().size(), 1u);
    EXPECT_TRUE(mock.requests().empty());
}

TEST_F(TeamsFlow, ASecondConnectIsRefusedAndADisconnectEndsTheWaitingSignIn) {
    start();
    userConnect();
    ASSERT_TRUE(pumpUntil([this] { return signIn.isOpen(); }));
    service->ConnectToTeamsServer();
    loop->runPending();
    EXPECT_EQ(signIn.requests.size(), 1u);
    EXPECT_TRUE(service->bthreadForTeamsConnectionStatusMonitorActive());

    service->DisconnectFromServer();
    EXPECT_FALSE(signIn.isOpen());
    EXPECT_TRUE(attemptEnded());
    EXPECT_TRUE(mock.requests().empty());
}

TEST_F(TeamsFlow, AResetDuringARefreshStaysResetAndAReconnectLeavesTheLightAlone) {
    ASSERT_NO_FATAL_FAILURE(connectWithAStoredToken());
    ASSERT_TRUE(pumpUntil([this] { return set->teams().teamsCurrentStatus() == "Busy"; }));

    // A refresh is under way when the user resets the session.
    service->processTeamsRefreshTokenRequest();
    ASSERT_TRUE(pumpUntil([this] { return tokens.waitingNow(); }));
    service->ResetSession();
    EXPECT_EQ(webData.clears.load(), 1);
    EXPECT_FALSE(stored().has_value());
    tokens.push(Json(200, Tokens("access-2", "refresh-2")));
    ASSERT_TRUE(pumpUntil([this] { return tokens.served() == 2; }));
    pumpUntil([] { return false; }, 200ms);
    EXPECT_FALSE(stored().has_value()) << "a redemption from before the reset was adopted";

    // The poll loop ends (the access token is refused); the light keeps its last status.
    presence.push(Json(401, R"({"error":{"code":"InvalidAuthenticationToken"}})"));
    ASSERT_TRUE(attemptEnded());
    EXPECT_GT(show(0).red, 0);
    // The reconnect tick's disconnect leaves the light as it is; with no token it opens the sign-in.
    signIn.answers.push_back(std::nullopt);
    reconnectTick();
    EXPECT_EQ(set->teams().teamsCurrentStatus(), "Busy");
    EXPECT_GT(show(0).red, 0);
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(signIn.requests.size(), 1u);
    EXPECT_TRUE(service->bTeamsAutomaticConnection());
}

TEST_F(TeamsFlow, UnknownAvailabilityKeepsPollingWithTheStatusUnchanged) {
    secrets.save("TEAMS", "refresh-token", "refresh-0");
    start();
    tokens.push(Json(200, Tokens("access-1", "refresh-1")));
    presence.push(Json(200, Presence("Busy")));
    presence.push(Json(200, Presence("AvailableIdle")));
    presence.push(Json(200, Presence("PresenceUnknown")));
    userConnect();
    ASSERT_TRUE(pumpUntil([this] { return presence.served() == 3; }));
    ASSERT_TRUE(pumpUntil([this] { return presence.waitingNow(); }));
    EXPECT_TRUE(service->bthreadForTeamsConnectionStatusMonitorActive());
    loop->runPending();
    EXPECT_EQ(set->teams().teamsCurrentStatus(), "Busy");
    EXPECT_TRUE(set->teams().bTeamsStatusBusy());
}

TEST_F(TeamsFlow, ATokenTheSecretStoreCannotKeepServesThisRunAndLeavesTheSettingsFile) {
    settings->store(PlainKey::RefreshToken_Teams, "refresh-old");
    NoKeepingStore store;
    start(&store);
    EXPECT_FALSE(settings->read(PlainKey::RefreshToken_Teams).has_value());
    tokens.push(Json(200, Tokens("access-1", "refresh-1")));
    presence.push(Json(200, Presence("Busy")));
    userConnect();
    ASSERT_TRUE(pumpUntil([this] { return set->teams().teamsCurrentStatus() == "Busy"; }));
    EXPECT_EQ(form(0).find("refresh_token")->second, "refresh-old");
    EXPECT_TRUE(signIn.requests.empty());
}

// The move of an old token at start and a reset call the secret store under no settings lock.
TEST_F(TeamsFlow, TheSecretStoreIsCalledUnderNoSettingsLock) {
    settings->store(PlainKey::RefreshToken_Teams, "refresh-old");
    LockWatchingStore store;
    start(&store);
    service->ResetSession();
    EXPECT_EQ(store.calls, 3) << "load and save of the move, remove of the reset";
    EXPECT_EQ(store.underLock, 0);
}

}  // namespace
