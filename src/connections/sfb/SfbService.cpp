/*
 * Signs the Sfb connection's user in through autodiscovery and the UCWA web service, then follows
 * the presence event channel. The ConnectionId handlers forward Sfb requests to the connect,
 * disconnect and refresh methods; a connect starts one jthread running attempt(), which discovers
 * the server, obtains a token, sets up the application, reads presence once and ends in the
 * blocking event-channel call. Work for the user goes to the main loop through weak pointers.
 * mutex_ guards the attempt thread, its stop token, the refusal state and the full user name; a
 * refused automatic sign-in stays stopped until the sign-in values change or Connect is pressed.
 */
#include "connections/sfb/SfbService.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/core/ManageConnections.h"
#include "connections/sfb/SfbApp.h"
#include "core/Alerts.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/RunOnMain.h"
#include "core/SettingsReaders.h"
#include "core/SignInWebData.h"
#include "core/SystemLog.h"
#include "services/http/RegistrableDomain.h"
#include "services/http/UrlParts.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/SecretNote.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }

// For milestones that also belong in the system log, such as the grant type and the autodiscovery
// outcome.
void debugAndSystem(std::string_view text) {
    debug(text);
    sharedSystemLog().write(text);
}

// An unparsable URL gives an empty host; signInAndFollow rejects an empty host before comparing,
// so two unparsable URLs never count as the same host.
std::string hostOf(const std::string& url) {
    const auto parts = UrlParts::parse(url);
    return parts ? parts->host : std::string();
}

// The SIP domain of a sign-in name: after the first "@" up to a second one.
std::optional<std::string> sipDomain(const std::string& userName) {
    const auto at = userName.find('@');
    if (at == std::string::npos) return std::nullopt;
    const auto second = userName.find('@', at + 1);
    return userName.substr(at + 1, second == std::string::npos ? std::string::npos : second - at - 1);
}
}  // namespace

// The aliasing constructor over an empty owner gives a pointer that owns nothing, so the HTTP
// client holding it never keeps the service alive; building the service only here also gives
// weak_from_this a shared owner to find.
std::shared_ptr<SfbService> SfbService::create(World world) {
    std::shared_ptr<SfbService> service(new SfbService(std::move(world)));
    // Not owned by the client: the service's end must stop and join the attempt, and the
    // destructor takes the listener back once no attempt runs.
    service->world_.http.setListener(
        std::shared_ptr<KelsaHttpListener>(std::shared_ptr<void>(), service.get()));
    return service;
}

SfbService::SfbService(World world) : world_(std::move(world)) {}

// The refresh timer is stopped first so it cannot start a new attempt, and the event channel is
// aborted so a running attempt's last call returns. The thread is moved out under the lock but
// joined outside it, because attempt() takes mutex_ on its way out and would deadlock against a
// join made while holding it.
SfbService::~SfbService() {
    if (refreshTimer_) world_.loop.stopTimer(*refreshTimer_);
    world_.http.abortEventChannelConnection();
    std::jthread running;
    {
        std::lock_guard lock(mutex_);
        running = std::move(attempt_);
    }
    running.request_stop();
    if (running.joinable()) running.join();
    world_.http.clearListener(this);
}

// Each ConnectionId handler acts only for ConnectionId::Sfb and ignores every other id.
void SfbService::setAutomaticConnection(ConnectionId id, bool on) {
    if (id == ConnectionId::Sfb) automatic_ = on;
}

void SfbService::connectToServer(ConnectionId id) {
    if (id == ConnectionId::Sfb) ConnectToSfbServer();
}

void SfbService::disconnectFromServer(ConnectionId id) {
    if (id == ConnectionId::Sfb) DisconnectFromServer();
}

bool SfbService::isConnectionThreadRunning(ConnectionId id) {
    // attemptRunning_ is set by ConnectToSfbServer and cleared as the very last step of attempt().
    return id == ConnectionId::Sfb && attemptRunning_;
}

bool SfbService::automaticSignInStopped(ConnectionId id) {
    if (id != ConnectionId::Sfb) return false;
    const std::string userName = world_.manager.sfbUserName();
    const std::string password = world_.manager.sfbPassword();
    std::lock_guard lock(mutex_);
    if (!refused_) return false;
    if (refused_->userName == userName && refused_->password == password) return true;
    resumeAutomaticSignIn("the sign-in values changed");
    return false;
}

// Both callers already hold mutex_; it takes no lock itself.
void SfbService::resumeAutomaticSignIn(std::string_view reason) {
    if (!refused_) return;
    refused_.reset();
    refusalTold_ = false;
    debug("SfbApp automatic sign-in resumes: " + std::string(reason) + ".");
}

void SfbService::refreshServerConnection(ConnectionId id) {
    if (id == ConnectionId::Sfb) RefreshSfbServerConnection();
}

void SfbService::onInitializeVariables() {
    world_.http.SetbQuitEventChannelLoop(true);
    world_.http.SetbEventChannelLoopWasQuit(true);
}

void SfbService::ConnectToSfbServer() {
    std::lock_guard lock(mutex_);
    // Under the lock, so of two presses that arrive together only the first starts an attempt.
    if (attemptRunning_.exchange(true)) {
        debug("SfbApp Connect ignored: a connection attempt is still running.");
        return;
    }
    // The previous attempt has ended; its thread only needs joining.
    if (attempt_.joinable()) attempt_.join();
    // A Connect pressed by the user lifts a stopped automatic sign-in; the per-attempt refusal
    // reason and declined host start empty.
    if (!automatic_) resumeAutomaticSignIn("Connect was pressed");
    attemptRefusal_.reset();
    declinedHost_.reset();
    // The user name and password are taken now; these are the values a refusal is later recorded
    // against.
    attempt_ = std::jthread([this, user = world_.manager.sfbUserName(),
                             password = world_.manager.sfbPassword()](std::stop_token stop) mutable {
        attempt(std::move(stop), std::move(user), std::move(password));
    });
}

void SfbService::DisconnectFromServer() {
    // The abort comes first so an attempt blocked in the event-channel call returns and sees the
    // stop. The stop is only requested, with no join. refreshing_ is read and cleared in one step,
    // telling SetUserStatusOffline whether this disconnect belongs to a refresh.
    world_.http.abortEventChannelConnection();
    {
        std::lock_guard lock(mutex_);
        attempt_.request_stop();
    }
    world_.sfb.SetUserStatusOffline(refreshing_.exchange(false));
}

void SfbService::RefreshSfbServerConnection() {
    // Only one refresh is pending: a second call restarts the pause. When it ends, the callback
    // forgets its timer, disconnects, then connects again as an automatic attempt.
    std::lock_guard lock(mutex_);
    if (refreshTimer_) world_.loop.stopTimer(*refreshTimer_);
    refreshTimer_ = world_.loop.startTimer(kRefreshPause, false, [this] {
        {
            std::lock_guard inner(mutex_);
            refreshTimer_.reset();
        }
        refreshing_ = true;
        DisconnectFromServer();
        automatic_ = true;
        ConnectToSfbServer();
    });
}

std::optional<std::string> SfbService::sfbFullUserName() const {
    std::lock_guard lock(mutex_);
    return fullUserName_;
}

void SfbService::SetsfbUserStatus(std::optional<std::string> status) {
    world_.sfb.SetUserStatus(status.value_or(""));
}

void SfbService::SetbSfbStatusBusy(bool busy) { world_.sfb.SetbStatusBusy(busy); }

void SfbService::SetSfbStatus() { world_.sfb.SetStatus(); }

void SfbService::SetsfbFullUserName(std::string name) {
    {
        std::lock_guard lock(mutex_);
        fullUserName_ = std::move(name);
    }
    // Mode 0 shows this name; an empty mode reads as 0, no stored mode is no choice.
    if (SettingsReaders::nameplateMode(world_.settings.ReadSettings_NameplateMode()) != 0) return;
    postToMain([](SfbService& self) { self.world_.timers.UpdateNamePlateText(); });
}

void SfbService::SetbSfbConnectedNow(bool on) { world_.manager.SetbSfbConnectedNow(on); }

void SfbService::showAlert(std::string_view key) {
    // Failure alerts reach only user-started attempts; automatic ones stay silent apart from the
    // refusal and unconfirmed-host alerts, each told once.
    if (!automatic_) displayAlert(key);
}

// Only the first reason in an attempt is kept; attempt() turns it into the stopped state when it
// ends. refusalTold_ is cleared again only by resumeAutomaticSignIn, so each stopped period tells
// its refusal once.
void SfbService::credentialsRefused(std::string_view why) {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        if (!attemptRefusal_) attemptRefusal_ = std::string(why);
        // Nothing else would ever show an automatic attempt's refusal: it is told once.
        tell = automatic_ && !refusalTold_;
        if (tell) refusalTold_ = true;
    }
    if (tell) displayAlert("sfb-invalid-login");
}

std::stop_token SfbService::attemptStopToken() const {
    // The running attempt's token, stored at the start of attempt(); before any attempt it is a
    // default token, which never reports a stop.
    std::lock_guard lock(mutex_);
    return attemptStop_;
}

// The text is localized and then given its value. The weak pointer makes the main-thread step do
// nothing once the service is gone.
void SfbService::displayAlert(std::string_view key, std::optional<std::string_view> value) {
    const std::stop_token stop = attemptStopToken();
    std::string text = world_.localize(key);
    if (value) text = WithValue(std::move(text), *value);
    // The attempt waits until the user has seen the alert; a cancel or quit ends the wait, so the
    // attempt can always be joined, also once the main loop has ended.
    (void)runOnMainUnlessStopped(world_.loop, stop, [weak = weak_from_this(), text = std::move(text)] {
        if (const auto self = weak.lock()) self->world_.alerts.display("Signalcast", text);
    });
}

// The setting holds hosts separated by whitespace. A word with any non-ASCII byte is skipped; the
// rest pass through withoutRootDot and asciiLower before being compared with host as it was given,
// so "Mail.Example.com" matches "mail.example.com".
bool SfbService::rememberedSecretHost(const std::string& host) const {
    const std::string remembered = world_.settings.ReadSettings_SfbConfirmedSecretHosts().value_or("");
    std::istringstream words(remembered);
    for (std::string word; words >> word;) {
        const bool ascii = std::all_of(word.begin(), word.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii && asciiLower(withoutRootDot(word)) == host) return true;
    }
    return false;
}

std::optional<std::string> SfbService::declinedHost() const {
    std::lock_guard lock(mutex_);
    return declinedHost_;
}

// A remembered host passes at once. An automatic attempt never asks: it fails, and since
// unconfirmedTold_ is only ever set here, the alert about the unconfirmed host comes once.
bool SfbService::confirmSecretHost(const std::string& host) {
    if (rememberedSecretHost(host)) return true;
    if (automatic_) {
        bool tell = false;
        {
            std::lock_guard lock(mutex_);
            tell = !std::exchange(unconfirmedTold_, true);
        }
        // Nothing else would ever tell why the automatic sign-in keeps failing.
        if (tell) displayAlert(kPasswordHostUnconfirmedKey, host);
        return false;
    }
    const std::stop_token stop = attemptStopToken();
    // Shared with the main-thread step, which may still run after a stop ended the wait.
    auto yes = std::make_shared<std::atomic<bool>>(false);
    const std::string question = WithValue(world_.localize(kConfirmPasswordHostKey), host);
    const bool answered = runOnMainUnlessStopped(world_.loop, stop, [weak = weak_from_this(), question, yes] {
        if (const auto self = weak.lock()) *yes = self->world_.alerts.ask("Signalcast", question);
    });
    // A wait ended by a stop, or a stop during the question, counts as no without recording a
    // decline.
    if (!answered || stop.stop_requested()) return false;
    if (!*yes) {
        std::lock_guard lock(mutex_);
        // The declined host makes signInAndFollow's one alert name it instead of the failure it
        // led to.
        declinedHost_ = host;
        // Asked again by each automatic attempt, the user would only be told the same no again.
        if (!attemptRefusal_) attemptRefusal_ = "the user declined to send the password to " + host;
        return false;
    }
    const std::string remembered = world_.settings.ReadSettings_SfbConfirmedSecretHosts().value_or("");
    // Hosts are appended with a single space: confirming "a.example" after "b.example" stores
    // "b.example a.example".
    world_.settings.StoreSettings_SfbConfirmedSecretHosts(remembered.empty() ? host
                                                                             : remembered + " " + host);
    return true;
}

void SfbService::postToMain(std::function<void(SfbService&)> fn) {
    // A step posted for a service that is gone by the time the loop runs it is dropped.
    world_.loop.post([weak = weak_from_this(), fn = std::move(fn)] {
        if (const auto self = weak.lock()) fn(*self);
    });
}

// While an attempt runs only Cancel is enabled; afterwards only Connect.
void SfbService::postButtons(bool attemptRunning) {
    postToMain([attemptRunning](SfbService& self) {
        ConnectRequests& requests = self.world_.requests;
        if (attemptRunning) {
            requests.DisableConnectButtonInMainThread();
            requests.EnableCancelConnectButtonInMainThread();
        } else {
            requests.EnableConnectButtonInMainThread();
            requests.DisableCancelConnectButtonInMainThread();
        }
    });
}

// Returns nullopt only for an empty user name or password or a name without "@". Otherwise the
// four tries run in table order, https before http and internal before external, stopping at the
// first success; after four failures the last failed result is returned.
std::optional<AutodiscoveryResult> SfbService::PerformAutoDiscovery(const std::string& userName,
                                                                    const std::string& password) {
    debug("Starting Autodiscovery...");
    if (userName.empty() || password.empty()) return std::nullopt;
    const auto domain = sipDomain(userName);
    if (!domain) return std::nullopt;
    struct Try {
        int https, internal;
        const char *before, *after;
    };
    static constexpr Try kTries[] = {
        {1, 1, "Starting https automatic lync internal discovery...",
         "https automatic lync internal discovery failed ..."},
        {0, 1, "Starting http automatic lync internal discovery...",
         "http automatic lync internal discovery failed ..."},
        {1, 0, "Starting https automatic lync external discovery...",
         "https automatic lync external discovery failed ..."},
        {0, 0, "Starting http automatic lync external discovery...",
         "http automatic lync external discovery failed..."},
    };
    AutodiscoveryResult result;
    for (const Try& t : kTries) {
        debug(t.before);
        result = world_.http.httpGet_StartAutomaticDiscovery(*domain, t.https, t.internal);
        if (result.bAutodiscoverySuccess) break;
        debug(t.after);
    }
    return result;
}

void SfbService::attempt(std::stop_token stop, std::string userName, std::string password) {
    {
        std::lock_guard lock(mutex_);
        // Kept for displayAlert and confirmSecretHost, which run on this thread and end their
        // main-thread waits when it reports a stop.
        attemptStop_ = stop;
    }
    // A name without "@" begins with an empty domain; PerformAutoDiscovery then fails for the same
    // reason.
    world_.http.beginAttempt(stop, sipDomain(userName).value_or(""));
    // Sign the user out of the identity platform's web sign-in: this client's cookies go at once,
    // the sign-in window's web data is cleared without waiting for it.
    world_.http.clearCookies();
    sharedSignInWebData().clearSignInWebData();
    debug("SfbApp Connecting to SFB Server...");
    postButtons(true);
    SetbSfbConnectedNow(false);
    signInAndFollow(stop, userName, password);
    {
        std::lock_guard lock(mutex_);
        // A refusal is recorded against the exact values this attempt used, so
        // automaticSignInStopped reports true until one of them changes.
        if (attemptRefusal_) {
            debug("SfbApp automatic sign-in stopped: " + *attemptRefusal_ +
                  "; it resumes when the sign-in values change or Connect is pressed.");
            refused_ = RefusedSignIn{userName, password};
            attemptRefusal_.reset();
        }
    }
    postButtons(false);
    SetbSfbConnectedNow(false);
    // Cleared only after the buttons are posted and the connected flag dropped, so a new Connect
    // is accepted once this thread's work is done and its join returns promptly.
    attemptRunning_ = false;
}

void SfbService::signInAndFollow(const std::stop_token& stop, const std::string& userName,
                                 const std::string& password) {
    // No alert once the attempt is being stopped: the user cancelled or the program quits. After
    // the user declined a host, the one alert says so instead of what failed for want of it.
    bool declineTold = false;
    // Alerts are dropped once a stop is requested; after a declined host, the first alert names
    // that host and later ones are dropped.
    auto alert = [&](std::string_view key) {
        if (stop.stop_requested()) return;
        if (const auto declined = declinedHost()) {
            if (!std::exchange(declineTold, true)) displayAlert(kPasswordHostDeclinedKey, *declined);
            return;
        }
        showAlert(key);
    };
    if (userName.empty() || password.empty()) {
        debug("Incorrect login details.");
        alert("sfb-incorrect-login");
        return;
    }
    if (!world_.timers.isNetworkAvailable()) {
        debug("Unable to connect to lync server.");
        alert("sfb-service-unavailable");
        return;
    }
    auto found = PerformAutoDiscovery(userName, password);
    if (!found) {
        debug("Autodiscovery service failed.");
        alert("sfb-incorrect-servicefailed");
        return;
    }
    AutodiscoveryResult discovery = *found;
    if (!discovery.bAutodiscoverySuccess) {
        debug("Autodiscovery failed.");
        alert("sfb-incorrect-servicefailed");
        return;
    }
    SfbAuthToken token;
    std::string applicationsUrl;
    bool done = false;
    int redirects = 0;
    // Each round follows any redirects, authenticates, and asks for the applications URL; an
    // "AutodiscoveryRedirect" answer starts another round. redirects is never reset between
    // rounds, so the cap counts the whole sign-in.
    while (!done && !stop.stop_requested()) {
        bool redirectFailed = false;
        while (discovery.bIsAutodiscoveryRedirectUrl && !stop.stop_requested()) {
            // E.g. with a cap of 3, the fourth redirect is not fetched and the chain ends as a
            // failure.
            if (++redirects > kMaxAutodiscoveryRedirects) {
                debug("Autodiscovery redirected more than " + std::to_string(kMaxAutodiscoveryRedirects) +
                      " times.");
                discovery = {};
            } else {
                discovery = world_.http.httpGet_PerformAutodiscoveryWithRedirectUrl(
                    discovery.AutodiscoveryRedirectUrl);
            }
            if (!discovery.bAutodiscoverySuccess) {
                debug("Autodiscovery failed.");
                alert("sfb-incorrect-servicefailed");
                redirectFailed = true;
                break;
            }
        }
        // A redirect failure has already been logged and alerted; any other failure is logged
        // here. Both leave done false for the check after the loop.
        if (redirectFailed || !discovery.bAutodiscoverySuccess || stop.stop_requested()) {
            if (!redirectFailed) debug("Autodiscovery failed.");
            break;
        }
        debugAndSystem("Autodiscovery Passes.");
        const AuthenticationInfo info = world_.http.httpGet_GetAuthenticationInformation(
            discovery.AutodiscoveryUserUrl, discovery.AutodiscoveryOAuthUserUrl);
        UcwaLinkResult link;
        // "password" takes a bearer CWT token from its own URL and runs against the OAuth user
        // URL; any other grant type takes a web ticket from the user URL.
        if (info.GrantType == "password") {
            debugAndSystem("Authentication grant type is password.");
            token = {world_.http.httpPost_GetBearerCwtToken(info.BearerCwtTokenUrl, userName, password),
                     "BearerCwt"};
            if (token.token.empty()) {
                debug("httpPost_GetBearerCwtToken failed. bearerCwtToken is empty");
                alert("sfb-incorrect-login-dialog");
                break;
            }
            debugAndSystem("bearerCwtToken: " + SecretNote("bearer token", token.token));
            link = world_.http.RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
                discovery.AutodiscoveryOAuthUserUrl, token.token, token.kind);
        } else {
            debugAndSystem("Authentication grant type is webticket.");
            debugAndSystem("Trying to get the WebTicket opaque token first.");
            token = {
                world_.http.httpPost_GetWebTicketToken(discovery.AutodiscoveryUserUrl, userName, password),
                "WebTicket"};
            if (token.token.empty()) {
                debug("httpPost_GetWebTicketToken failed. bearerCwtToken is empty");
                alert("sfb-incorrect-login-dialog");
                break;
            }
            sharedSystemLog().write("WebTicket Token: " + SecretNote("web ticket", token.token));
            link = world_.http.RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
                discovery.AutodiscoveryUserUrl, token.token, token.kind);
        }
        sharedSystemLog().write("autodiscoveryInfo: " + link.ResultUrlType + " " + link.ResultUrl);
        if (link.ResultUrl.empty()) {
            debug("Autodiscovery failed to get the redirect or ucwa endpoint.");
            alert("sfb-incorrect-login-dialog");
            break;
        }
        // Feeds the redirect into the next round.
        if (link.ResultUrlType == "AutodiscoveryRedirect") {
            discovery.bIsAutodiscoveryRedirectUrl = true;
            discovery.AutodiscoveryRedirectUrl = link.ResultUrl;
            continue;
        }
        applicationsUrl = link.ResultUrl;
        done = true;
    }
    if (stop.stop_requested()) return;
    if (!done) {
        debug("Autodiscovery failed to get UCWA endpoint.");
        alert("sfb-incorrect-login-dialog");
        return;
    }
    for (const std::string& line :
         {std::string("Autodiscovery Finished successfully"), "UCWA Applications URL: " + applicationsUrl,
          "Token Type: " + token.kind, "Token: " + SecretNote("token", token.token)})
        sharedSystemLog().write(line);
    debug("Autodiscovery Finished successfully");
    debug("UCWA Applications URL: " + applicationsUrl);
    debug("Token Type: " + token.kind);
    debug("Token: " + SecretNote("token", token.token));

    const std::string userHost = hostOf(discovery.AutodiscoveryUserUrl);
    // E.g. a user URL on "a.example" and an applications URL on "b.example" make the code fetch a
    // new token of the same kind from the applications URL; an unparsable user URL does the same.
    if (!userHost.empty() && userHost == hostOf(applicationsUrl)) {
        debug(
            "Both hosts are same so good to proceed with the next step of setting up app and get presence "
            "url");
    } else {
        debug(
            "Applicaiton service host is different so user has to get the auth token from this application "
            "service host.");
        token.token =
            token.kind == "WebTicket"
                ? world_.http.httpPost_GetWebTicketToken(applicationsUrl, userName, password)
                : world_.http.httpPost_GetBearerCwtTokenForServiceUrl(applicationsUrl, userName, password);
        if (token.token.empty()) {
            if (!automatic_) debug("httpPost_GetWebTicketToken token is empty");
            alert("sfb-incorrect-login-dialog");
            return;
        }
    }
    const UcwaSessionUrls session =
        world_.http.httpPost_SetupApplicationsAndGetPresenceURL(applicationsUrl, token.token, token.kind);
    if (stop.stop_requested()) return;
    // Both URLs are needed: presence is read once, and the event channel is then followed.
    if (session.UcwaPresenceUrl.empty() || session.UcwaEventChannelUrl.empty()) {
        if (!automatic_)
            debug(session.UcwaPresenceUrl.empty()
                      ? "httpPost_SetupApplicationsAndGetPresenceURL Presence Url is nil"
                      : "httpPost_SetupApplicationsAndGetPresenceURL EventChannel Url is nil");
        alert("sfb-incorrect-presence-url");
        return;
    }
    world_.http.httpGet_MyPresence(session.UcwaPresenceUrl, token.token, token.kind);
    debug("httpGet_MyPresence is executed.");
    // Set before the event-channel call, which blocks until DisconnectFromServer or the destructor
    // aborts it; attempt() clears the flag once it returns.
    SetbSfbConnectedNow(true);
    world_.http.httpGet_EventChannels(session.UcwaEventChannelUrl, session.UcwaPresenceUrl, token.token,
                                      token.kind);
}
