#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "services/http/HttpClient.h"
#include "services/webservices/KelsaHttpListener.h"
#include "services/webservices/SfbRecords.h"
#include "services/webservices/SfbSignInDomains.h"
#include "services/webservices/WebServicesConfig.h"

// The Skype for Business web-services client: autodiscovery, the OAuth challenge and bearer
// tokens, the UCWA application, presence and event channel. Its requests run synchronously on the
// calling (connection) thread, one attempt at a time; the event-channel flags may be read and set
// from any thread.
//
// Passwords, tokens, tickets and token replies never reach a log (kind and length instead); they
// go only over verified https to hosts of the sign-in domains (SfbSignInDomains), a server named by
// an answer that does not vouch for it only once the user confirmed it.
class KelsaHttp {
public:
    // clock: the event channel's pauses (null: the real clock).
    KelsaHttp(WebServicesConfig config, std::shared_ptr<Clock> clock);
    static std::shared_ptr<KelsaHttp> createShared();

    // The connection the client reports to; null drops the reports.
    void setListener(std::shared_ptr<KelsaHttpListener> listener);
    // Drops the listener when it is still `listener` (a newer one stays).
    void clearListener(const KelsaHttpListener* listener);
    // Starts an attempt: its stop token ends waits and requests at once; sipDomain bounds where
    // secrets may go.
    void beginAttempt(std::stop_token stop, std::string_view sipDomain);

    // ---- Autodiscovery without credentials
    // scheme + label + domain: https when useHttps is 1, "lyncdiscoverinternal." when internal is 1.
    AutodiscoveryResult httpGet_StartAutomaticDiscovery(const std::string& domain, int useHttps,
                                                        int internal);
    AutodiscoveryResult httpGet_PerformAutodiscoveryWithRedirectUrl(const std::string& redirectUrl);

    // ---- OAuth challenge and bearer tokens
    // Reads the grant type and token service from the OAuth user URL's challenge; for other grants,
    // the web-ticket URL from the user URL's answer.
    AuthenticationInfo httpGet_GetAuthenticationInformation(const std::string& userUrl,
                                                            const std::string& oauthUserUrl);
    // Password grant at the token service: "<token_type> <access_token>", empty on failure.
    std::string httpPost_GetBearerCwtToken(const std::string& tokenUrl, const std::string& userName,
                                           const std::string& password);
    // Probes serviceUrl for its token service, then as httpPost_GetBearerCwtToken.
    std::string httpPost_GetBearerCwtTokenForServiceUrl(const std::string& serviceUrl,
                                                        const std::string& userName,
                                                        const std::string& password);
    // As httpPost_GetBearerCwtTokenForServiceUrl, with no value on failure.
    std::optional<std::string> httpPost_GetOAuthToken(const std::string& serviceUrl,
                                                      const std::string& userName,
                                                      const std::string& password);
    // A web ticket for the service at serviceUrl through WS-Trust: the metadata of its web ticket
    // service, the identity platform's user realm, for a federated domain a token of the domain's own
    // token service, the identity platform's token and the ticket issue. "opaque=" and the Base64
    // ticket; the empty text on any failure.
    std::string httpPost_GetWebTicketToken(const std::string& serviceUrl, const std::string& userName,
                                           const std::string& password);

    // ---- UCWA
    UcwaLinkResult RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(const std::string& url,
                                                                         const std::string& token,
                                                                         const std::string& kind);
    UcwaSessionUrls httpPost_SetupApplicationsAndGetPresenceURL(const std::string& applicationsUrl,
                                                                const std::string& token,
                                                                const std::string& kind);
    // Reads the availability and hands it to the connection; none when the read failed.
    std::optional<std::string> httpGet_MyPresence(const std::string& presenceUrl, const std::string& token,
                                                  const std::string& kind);

    // ---- Event channel
    // Polls the event channel until a quit request, a stop, a lost channel or "applicationnotfound".
    void httpGet_EventChannels(const std::string& eventChannelUrl, const std::string& presenceUrl,
                               const std::string& token, const std::string& kind);
    void abortEventChannelConnection() { bQuitEventChannelLoop_ = true; }
    bool bQuitEventChannelLoop() const { return bQuitEventChannelLoop_; }
    void SetbQuitEventChannelLoop(bool on) { bQuitEventChannelLoop_ = on; }
    bool bEventChannelLoopWasQuit() const { return bEventChannelLoopWasQuit_; }
    void SetbEventChannelLoopWasQuit(bool on) { bEventChannelLoopWasQuit_ = on; }

    // Forgets the cookies of the client's jar.
    void clearCookies() { client_.clearCookies(); }
    const WebServicesConfig& config() const { return config_; }

    // ---- Test seams
    // The endpoint identifier of each application set-up (a new upper-case UUID by default).
    void setEndpointIdSource(std::function<std::string()> source);
    // The wall clock of the web-ticket timestamps (the system clock by default).
    void setWallClock(std::function<std::chrono::system_clock::time_point()> clock);

private:
    AutodiscoveryResult discover(const std::string& url, std::string_view operation);
    // A GET whose error answer (status 400 or more) gives its headers; none otherwise.
    std::optional<std::map<std::string, std::string>> probeHeaders(const std::string& url);
    // Sends a request with the attempt's stop token; writes the POST size lines, then announce.
    HttpResponse send(HttpRequest request, std::string_view announce = {});
    // The error lines when the answer has no body or an error; true when it counts as received.
    bool received(const HttpResponse& response);
    // False (with a log line) when a secret may not go to url; asks the listener about a server an
    // answer named that does not vouch for it.
    bool secretMayGoTo(const std::string& url, std::string_view operation);
    // Why the answer does not vouch for the servers it names ("over plain http"), or empty when it
    // does: every hop, the URL asked and each redirect's target, was verified https to a host
    // trusted without the user's confirmation.
    std::string unvouched(const HttpResponse& response) const;
    std::optional<std::string> requestBearerToken(const std::string& tokenUrl, const std::string& userName,
                                                  const std::string& password, std::string_view operation,
                                                  int exitOffset, bool closingLine);
    std::optional<std::string> httpPost_GetOAuthTokenForm(const std::string& serviceUrl,
                                                          const std::string& userName,
                                                          const std::string& password,
                                                          std::string_view operation, bool closingLine);
    std::shared_ptr<KelsaHttpListener> listener() const;
    // Tells the listener that the server refused the user's credentials (why: in words, no secret).
    void credentialsRefused(std::string_view why);
    std::stop_token stopToken() const;
    bool stopped() const { return stopToken().stop_requested(); }
    void lostChannel();
    // False (with a log line) when url is not https or, unless anyHost, outside the sign-in domains.
    bool webTicketSecretMayGoTo(const std::string& url, bool anyHost);
    std::chrono::system_clock::time_point wallNow() const;

    const WebServicesConfig config_;
    const std::shared_ptr<Clock> clock_;
    HttpClient client_;
    SfbSignInDomains domains_;

    mutable std::mutex mutex_;
    std::shared_ptr<KelsaHttpListener> listener_;
    std::stop_token stop_;
    std::function<std::string()> endpointIdSource_;
    std::function<std::chrono::system_clock::time_point()> wallClock_;

    std::atomic<bool> bQuitEventChannelLoop_{false};
    std::atomic<bool> bEventChannelLoopWasQuit_{false};
    std::string nextLink_;
};

// The process-wide client (installable for tests).
KelsaHttp& sharedKelsaHttp();
