// The web ticket: WS-Transfer metadata of the web ticket service, the identity platform's user
// realm, WS-Trust tokens (for a federated domain first from the domain's own token service) and
// the ticket issue.
#include <algorithm>

#include "core/DebugLog.h"
#include "core/LogExcerpt.h"
#include "core/StringUtils.h"
#include "core/SystemLog.h"
#include "services/http/FormEncoding.h"
#include "services/http/UrlParts.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/SecretNote.h"
#include "services/webservices/WebTicketSoap.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }
void systemLog(std::string_view text) { sharedSystemLog().write(text); }

// The return points of one exchange: no answer (a transport error), an answer that is not 7-bit
// ASCII, an empty answer.
struct ExchangeExits {
    int noReply, notAscii, empty;
};

constexpr std::string_view kSending = "KelsaHttp Sending http POST request";

// A WS-Trust fault whose code says the token service did not accept the user name and password
// (the identity platform and federation servers both answer a wrong password so).
bool refusesCredentials(std::string_view reply) {
    return reply.find("Fault") != std::string_view::npos &&
           reply.find("FailedAuthentication") != std::string_view::npos;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

bool KelsaHttp::webTicketSecretMayGoTo(const std::string& url, bool anyHost) {
    const auto parts = UrlParts::parse(url);
    if (!parts) return false;
    if (parts->scheme != "https") {
        debug("KelsaHttp httpPost_GetWebTicketToken refused: " + url + " is not https; no credentials sent");
        return false;
    }
    return anyHost || secretMayGoTo(url, "httpPost_GetWebTicketToken");
}

std::string KelsaHttp::httpPost_GetWebTicketToken(const std::string& serviceUrl, const std::string& userName,
                                                  const std::string& password) {
    using namespace WebTicketSoap;
    debug("\nKelsaHttp httpPost_GetWebTicketToken Enter");
    auto fail = [](int number) {
        debug("KelsaHttp httpPost_GetWebTicketToken Exit" + std::to_string(number) + "\n");
        return std::string();
    };
    // One exchange after the probe; the reply, or none after its exit line. *unvouchedBy, when
    // asked: why the reply does not vouch for what it names (empty when it does).
    auto exchange = [&](HttpRequest request, std::string_view announce, ExchangeExits exits,
                        std::string* unvouchedBy = nullptr) -> std::optional<std::string> {
        if (request.method == "POST")
            debug("KelsaHttp http stream data: " + SecretNote("SOAP body", request.body));
        const HttpResponse response = send(std::move(request), announce);
        if (unvouchedBy) *unvouchedBy = unvouched(response);
        // A refusal of the request policy (say, a redirect of a secret to another host) says why.
        if (response.result == HttpResponse::kRefusedByPolicy) debug("KelsaHttp " + response.error);
        const int exit = !response.ok()            ? exits.noReply
                         : !isAscii(response.body) ? exits.notAscii
                         : response.body.empty()   ? exits.empty
                                                   : 0;
        if (exit == 0) return response.body;
        fail(exit);
        return std::nullopt;
    };
    auto soapPost = [](const std::string& url, std::string contentType, std::string body, bool secret) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.carriesSecret = secret;
        request.header("Content-Type", std::move(contentType));
        request.body = std::move(body);
        return request;
    };

    debug("KelsaHttp Service Url: " + serviceUrl);
    debug("KelsaHttp Username: " + userName);
    if (serviceUrl.empty() || userName.empty() || password.empty()) return fail(1);
    if (!UrlParts::parse(serviceUrl)) return fail(2);

    // The service names its web ticket service in the header of its unauthenticated answer.
    const auto headers = probeHeaders(serviceUrl);
    const auto ticketUrl = headers ? headers->find("x-ms-webticketurl") : decltype(headers->find(""))();
    const bool hasTicketUrl = headers && ticketUrl != headers->end();
    systemLog("Headers: " + (hasTicketUrl ? LogExcerpt(ticketUrl->second) : std::string("(null)")));
    if (!hasTicketUrl) return fail(3);
    const std::string metadataUrl = ticketUrl->second + "/mex";
    if (!UrlParts::parse(metadataUrl) || !secretMayGoTo(metadataUrl, "httpPost_GetWebTicketToken"))
        return fail(3);

    const auto metadata =
        exchange(soapPost(metadataUrl, "application/soap+xml", metadataRequest(metadataUrl), false),
                 "KelsaHttp Sending http POST request to webticket service mex url", {9, 10, 11});
    if (!metadata) return {};
    const std::string service = serviceElement(*metadata);
    systemLog("subs=" + LogExcerpt(service));
    if (service.empty()) return fail(13);
    const std::string webTicketService = wsFedBearerLocation(service);
    if (!webTicketService.empty()) systemLog("key=WsFedBearer");
    systemLog("webTicketServicelocation=" + webTicketService);
    if (webTicketService.empty()) return fail(15);

    // Managed or federated: the identity platform's user realm (the name as one query value).
    const std::string identity = "https://" + config_.identityHost;
    HttpRequest realmRequest;
    realmRequest.url = identity + "/getuserrealm.srf?login=" + percentEncode(userName) + "&xml=1";
    if (!UrlParts::parse(realmRequest.url)) return fail(16);
    std::string realmUnvouched;
    const auto realm =
        exchange(std::move(realmRequest),
                 "KelsaHttp Sending http GET request to the user realm of the identity platform",
                 {18, 19, 20}, &realmUnvouched);
    if (!realm) return {};
    systemLog("resultString=" + LogExcerpt(*realm));

    const std::string platformTokenUrl = identity + "/RST2.srf";
    const std::string platformTo = "https://" + asciiLower(config_.identityHost) + "/rst2.srf";
    std::string securityToken;
    std::optional<std::string> platformReply;
    const bool federated = realm->find("STSAuthURL") != std::string::npos;
    if (federated) {
        // Federated: the password goes only to the domain's own token service. The identity
        // platform vouches for it only over verified https from trusted hosts on every hop; an
        // answer that passed through plain http or a host of another domain may come from anyone,
        // so the host it names needs the usual trust.
        const std::string sts = textBetween(*realm, "<STSAuthURL>", "</STSAuthURL>").value_or("");
        if (!sts.empty() && !realmUnvouched.empty()) domains_.noteNamedServer(sts, realmUnvouched);
        if (sts.empty() || !webTicketSecretMayGoTo(sts, realmUnvouched.empty())) return fail(21);
        const auto stsReply =
            exchange(soapPost(sts, "application/soap+xml",
                              usernameTokenRequest(sts, "urn:federation:MicrosoftOnline", userName, password,
                                                   Timestamp::at(wallNow()), true),
                              true),
                     kSending, {27, 28, 29});
        if (!stsReply) return {};
        systemLog("resultString=" + SecretNote("token reply", *stsReply));
        securityToken =
            textBetween(*stsReply, "<t:RequestedSecurityToken>", "</t:RequestedSecurityToken>").value_or("");
        systemLog("encryptedSecurityToken=" + SecretNote("security token", securityToken));
        if (securityToken.empty()) {
            if (refusesCredentials(*stsReply))
                credentialsRefused("the domain's token service refused the user name or password");
            return fail(31);
        }
        if (!webTicketSecretMayGoTo(platformTokenUrl, false)) return fail(32);
        platformReply =
            exchange(soapPost(platformTokenUrl, "application/xml",
                              federatedTokenRequest(platformTo, webTicketService, securityToken), true),
                     kSending, {38, 39, 64});
    } else {
        if (!webTicketSecretMayGoTo(platformTokenUrl, false)) return fail(40);
        platformReply = exchange(soapPost(platformTokenUrl, "application/xml",
                                          usernameTokenRequest(platformTo, webTicketService, userName,
                                                               password, Timestamp::at(wallNow()), false),
                                          true),
                                 kSending, {46, 47, 48});
    }
    if (!platformReply) return {};
    systemLog("resultString=" + SecretNote("token reply", *platformReply));
    std::string proofSecret;
    if (platformReply->find("<wst:RequestedSecurityToken>") != std::string::npos) {
        if (const auto token =
                textBetween(*platformReply, "<wst:RequestedSecurityToken>", "</wst:RequestedSecurityToken>"))
            securityToken = *token;
        proofSecret = textBetween(*platformReply, "<wst:BinarySecret>", "</wst:BinarySecret>").value_or("");
    }
    systemLog("encryptedSecurityToken=" + SecretNote("security token", securityToken));
    systemLog("binarySecret=" + SecretNote("proof secret", proofSecret));
    // Only the managed request carries the password; a federated one carries the STS's token.
    if (!federated && securityToken.empty() && refusesCredentials(*platformReply))
        credentialsRefused("the identity platform refused the user name or password");
    if (securityToken.empty()) return fail(50);
    if (proofSecret.empty()) return fail(52);

    // The ticket goes only to the sign-in domains' own web ticket service, over https.
    if (!webTicketSecretMayGoTo(webTicketService, false)) return fail(53);
    const auto issued = exchange(soapPost(webTicketService, "text/xml; charset=utf-8",
                                          issueRequest(webTicketService, userName, securityToken, proofSecret,
                                                       Timestamp::at(wallNow())),
                                          true),
                                 kSending, {59, 60, 61});
    if (!issued) return {};
    systemLog("resultString=" + SecretNote("issue reply", *issued));
    const std::string ticket =
        textBetween(*issued, "<RequestedSecurityToken>", "</RequestedSecurityToken>").value_or("");
    if (ticket.empty()) return fail(63);
    return "opaque=" + sharedStringUtils().encodeStringToBase64(ticket).value_or("");
}
