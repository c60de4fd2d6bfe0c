/*
 * Provides the shared plumbing of the web-services client: its set-up, the listener, stop token
 * and test seams held under one mutex, the sending of requests, the check made before a secret
 * leaves, and autodiscovery without credentials. beginAttempt stores the stop token that send and
 * probeHeaders put on every request, and resets domains_ for the attempt's SIP domain. discover
 * records each server an answer names, together with why the answer does not vouch for it.
 * secretMayGoTo later asks domains_ about a URL and, when the server needs confirmation, asks the
 * listener. The listener and the wall clock are copied out under the lock and called outside it.
 */
#include "services/webservices/KelsaHttp.h"

#include <openssl/rand.h>

#include <cstdio>

#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/LogExcerpt.h"
#include "core/ProcessWide.h"
#include "core/SystemLog.h"
#include "services/http/RegistrableDomain.h"
#include "services/http/UrlParts.h"
#include "services/webservices/XmlLinks.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }

// A random UUID in its upper-case text form.
std::string newEndpointId() {
    unsigned char b[16] = {};
    // If OpenSSL cannot supply the bytes, std::rand fills them, so an identifier is still made.
    if (RAND_bytes(b, sizeof b) != 1) {
        for (auto& c : b) c = static_cast<unsigned char>(std::rand());
    }
    // Forces the version nibble to 4 and the variant bits of byte 8 to 10, as a random UUID has
    // them: 0xFF in byte 6 becomes 0x4F, and 0xFF in byte 8 becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

HttpPolicy discoveryPolicy() {
    HttpPolicy policy;
    // Discovery GETs carry no credentials and may use http; secrets still go only over https.
    policy.plainHttp = HttpPolicy::PlainHttp::AnyHostWithoutSecret;
    return policy;
}
}  // namespace

// A null clock becomes the real clock. client_ may read config_.http because config_ is declared,
// and so built, before it.
KelsaHttp::KelsaHttp(WebServicesConfig config, std::shared_ptr<Clock> clock)
    : config_(std::move(config)),
      clock_(clock ? std::move(clock) : std::make_shared<RealClock>()),
      client_(config_.http, discoveryPolicy()),
      endpointIdSource_(newEndpointId) {}

void KelsaHttp::setListener(std::shared_ptr<KelsaHttpListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void KelsaHttp::clearListener(const KelsaHttpListener* listener) {
    std::lock_guard lock(mutex_);
    if (listener_.get() == listener) listener_.reset();
}

// Hands out a copy of the pointer, so callers use the listener outside the lock and it stays alive
// through their call.
std::shared_ptr<KelsaHttpListener> KelsaHttp::listener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

void KelsaHttp::credentialsRefused(std::string_view why) {
    if (const auto l = listener()) l->credentialsRefused(why);
}

void KelsaHttp::beginAttempt(std::stop_token stop, std::string_view sipDomain) {
    {
        std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
    }
    // Sets the sign-in domains from this attempt's SIP domain and the configured identity host.
    domains_.reset(sipDomain, config_.identityHost);
}

std::stop_token KelsaHttp::stopToken() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void KelsaHttp::setEndpointIdSource(std::function<std::string()> source) {
    std::lock_guard lock(mutex_);
    // An empty function brings back newEndpointId, so the source is never left empty.
    endpointIdSource_ = source ? std::move(source) : std::function<std::string()>(newEndpointId);
}

void KelsaHttp::setWallClock(std::function<std::chrono::system_clock::time_point()> clock) {
    std::lock_guard lock(mutex_);
    wallClock_ = std::move(clock);
}

std::chrono::system_clock::time_point KelsaHttp::wallNow() const {
    // Copied under the lock and called outside it, so a test clock never runs with mutex_ held;
    // when none is set, the system clock answers.
    std::function<std::chrono::system_clock::time_point()> clock;
    {
        std::lock_guard lock(mutex_);
        clock = wallClock_;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

HttpResponse KelsaHttp::send(HttpRequest request, std::string_view announce) {
    // Every request carries the attempt's stop token. For a POST with a 58-byte body, the header
    // becomes Content-Length: 58, and both logs get the size alone.
    request.stop = stopToken();
    if (request.method == "POST") {
        const std::string size = std::to_string(request.body.size());
        request.header("Content-Length", size);
        debug("KelsaHttp http stream data size: " + size + " bytes");
        sharedSystemLog().write("Data length: " + size);
    }
    if (!announce.empty()) debug(announce);
    return client_.perform(request);
}

bool KelsaHttp::received(const HttpResponse& response) {
    // Only a successful answer with a body counts. Otherwise each failing cause gets its own debug
    // entry, so a failed empty answer logs two.
    if (response.ok() && !response.body.empty()) return true;
    if (response.body.empty()) debug("KelsaHttp Error in response resultData nil");
    if (!response.ok()) debug("KelsaHttp Error in response error: " + response.error);
    return false;
}

bool KelsaHttp::secretMayGoTo(const std::string& url, std::string_view operation) {
    const std::string name = "KelsaHttp " + std::string(operation);
    // Allowed and Refused decide at once; NeedsConfirmation falls through to the listener.
    switch (domains_.trustOf(url)) {
        case SfbSignInDomains::Trust::Allowed:
            return true;
        case SfbSignInDomains::Trust::Refused:
            debug(name + " refused: " + url + " lies outside the sign-in domains; no credentials sent");
            return false;
        case SfbSignInDomains::Trust::NeedsConfirmation:
            break;
    }
    // Anyone on the network path can forge such an answer: only the user can vouch for the server
    // it named.
    const std::string host(withoutRootDot(UrlParts::parse(url)->host));
    const auto report = listener();
    // With no listener, the answer counts as no.
    const bool yes = report && report->confirmSecretHost(host);
    const std::string how = domains_.howNamed(url);
    // The answer is stored for the host either way, before any refusal is logged.
    domains_.confirm(host, yes);
    if (yes) return true;
    // The refusal says whether an automatic sign-in was the reason, and it goes to both the debug
    // log and the system log.
    const bool automatic = report && report->bSfbAutomaticConnection();
    const std::string line =
        name + " refused: " + host + " was named by an answer " + how + ", outside the sign-in domain, and " +
        (automatic ? "an automatic sign-in cannot ask for confirmation" : "was not confirmed") +
        "; no credentials sent";
    debug(line);
    sharedSystemLog().write(line);
    return false;
}

std::string KelsaHttp::unvouched(const HttpResponse& response) const {
    // Walks the hops in order and names the first that fails. A vouched https first hop followed
    // by an http one gives "over plain http", and so does a hop that does not parse.
    if (response.hops.empty()) return "that was never received";
    // One load of libcurl for the URL readings below (each would load it on its own).
    const CurlLibrary::Use curl = CurlLibrary::acquire();
    for (const std::string& hop : response.hops) {
        const auto parts = UrlParts::parse(hop);
        if (!parts || parts->scheme != "https") return "over plain http";
        // A yes lets that one server in; it does not make the server speak for others.
        if (!domains_.vouches(hop))
            return "through " + parts->host +
                   (domains_.trustOf(hop) == SfbSignInDomains::Trust::Allowed
                        ? ", which only the user confirmed"
                        : ", which is not trusted");
    }
    return {};
}

std::optional<std::map<std::string, std::string>> KelsaHttp::probeHeaders(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeout = config_.probeTimeout;
    request.stop = stopToken();
    const HttpResponse response = client_.perform(request);
    std::optional<std::map<std::string, std::string>> headers;
    // Only an error answer (the 401 challenge) gives headers; a success or no answer gives none.
    if (response.ok() && response.status >= 400) headers = response.headers;
    // The system log gets each header as "name: value; " through LogExcerpt, or (null) when the
    // probe gave none.
    std::string text;
    if (headers)
        for (const auto& [name, value] : *headers) text += name + ": " + value + "; ";
    sharedSystemLog().write("Headers: " + (headers ? LogExcerpt(text) : std::string("(null)")));
    return headers;
}

// ---- Autodiscovery without credentials

AutodiscoveryResult KelsaHttp::httpGet_StartAutomaticDiscovery(const std::string& domain, int useHttps,
                                                               int internal) {
    const std::string operation = "httpGet_StartAutomaticDiscovery";
    debug("KelsaHttp " + operation + " Enter");
    // An empty domain ends at once with the same Exit1 and Exit entries that discover writes on
    // failure, and returns an empty result.
    if (domain.empty()) {
        debug("KelsaHttp " + operation + " Exit1\n");
        debug("KelsaHttp " + operation + " Exit\n");
        return {};
    }
    const std::string url = std::string(useHttps == 1 ? "https://" : "http://") +
                            (internal == 1 ? "lyncdiscoverinternal." : "lyncdiscover.") + domain;
    return discover(url, operation);
}

AutodiscoveryResult KelsaHttp::httpGet_PerformAutodiscoveryWithRedirectUrl(const std::string& redirectUrl) {
    const std::string operation = "httpGet_PerformAutodiscoveryWithRedirectUrl";
    debug("KelsaHttp " + operation + " Enter");
    if (redirectUrl.empty()) {
        debug("KelsaHttp " + operation + " Exit1\n");
        debug("KelsaHttp " + operation + " Exit\n");
        return {};
    }
    return discover(redirectUrl, operation);
}

AutodiscoveryResult KelsaHttp::discover(const std::string& url, std::string_view operation) {
    // One load of libcurl for the request and the URL readings around it.
    const CurlLibrary::Use curl = CurlLibrary::acquire();
    const std::string name = "KelsaHttp " + std::string(operation);
    AutodiscoveryResult result;
    // Each failure point logs its own number (2, 4 or 5) before the common Exit entry and returns
    // a default result.
    auto earlyEnd = [&](int number) {
        debug(name + " Exit" + std::to_string(number) + "\n");
        debug(name + " Exit\n");
        return AutodiscoveryResult{};
    };
    // A URL that does not parse is never requested.
    if (!UrlParts::parse(url)) return earlyEnd(2);
    HttpRequest request;
    request.url = url;
    request.header("Accept", "application/vnd.microsoft.rtc.autodiscover+xml;v=1");
    const HttpResponse response = send(request);
    if (!response.ok() || response.body.empty()) return earlyEnd(4);
    // Only the links under the root element are read. A document that cannot be read ends at
    // Exit5, before the xmldoc excerpt is logged.
    const auto links = ReadAutodiscoveryLinks(response.body, "root");
    if (!links) return earlyEnd(5);
    sharedSystemLog().write("xmldoc:" + LogExcerpt(response.body));
    for (const auto& [token, href] : *links) {
        // Tokens match whatever their case; a repeated token keeps its last href.
        const std::string word = asciiLower(token);
        if (word == "redirect") result.AutodiscoveryRedirectUrl = href;
        if (word == "user") result.AutodiscoveryUserUrl = href;
        if (word == "oauth") result.AutodiscoveryOAuthUserUrl = href;
    }
    result.bIsAutodiscoveryRedirectUrl = !result.AutodiscoveryRedirectUrl.empty();
    // Any one of the three links counts as success, including a redirect alone.
    result.bAutodiscoverySuccess = !result.AutodiscoveryUserUrl.empty() ||
                                   !result.AutodiscoveryRedirectUrl.empty() ||
                                   !result.AutodiscoveryOAuthUserUrl.empty();
    // The servers the answer names. Only an answer over verified https from trusted hosts on every
    // hop vouches for them; those of any other answer are candidates the user must confirm.
    const std::string how = unvouched(response);
    for (const std::string* named :
         {&result.AutodiscoveryUserUrl, &result.AutodiscoveryOAuthUserUrl, &result.AutodiscoveryRedirectUrl})
        if (!named->empty()) domains_.noteNamedServer(*named, how);
    debug(name + " Exit\n");
    return result;
}

std::shared_ptr<KelsaHttp> KelsaHttp::createShared() {
    WebServicesConfig config;
    // The identity platform is the one the Teams connection signs in at (one setting for both).
    if (const auto url = sharedConfigurationSettings().ReadSettings_TeamsIdentityBaseUrl())
        if (const auto parts = UrlParts::parse(*url); parts && !parts->host.empty())
            config.identityHost = parts->host;
    return std::make_shared<KelsaHttp>(config, nullptr);
}

KelsaHttp& sharedKelsaHttp() { return ProcessWide<KelsaHttp>::get(); }
