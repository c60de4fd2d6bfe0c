// The web ticket: WS-Transfer metadata of the web ticket service, the identity platform's user
// realm, WS-Trust tokens (for a federated domain first from the domain's own token service) and
// the ticket issue.
#include <algorithm>

#include "core/DebugLog.h"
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

// The return points of one exchange: no answer bytes (or a transport error), an answer that is not
// 7-bit ASCII.
struct ExchangeExits {
    int noReply, notAscii;
};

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
    // One exchange after the probe; the reply, or none after its exit line.
    auto exchange = [&](HttpRequest request, ExchangeExits exits) -> std::optional<std::string> {
        const HttpResponse response = send(std::move(request));
        const int exit = !response.ok() || response.body.empty() ? exits.noReply
                         : !isAscii(response.body)               ? exits.notAscii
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
        debug("KelsaHttp http stream data: " + SecretNote("SOAP body", request.body));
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
    systemLog("Headers: " + (hasTicketUrl ? ticketUrl->second : std::string("(null)")));
    if (!hasTicketUrl) return fail(3);
    const std::string metadataUrl = ticketUrl->second + "/mex";
    if (!UrlParts::parse(metadataUrl) || !secretMayGoTo(metadataUrl, "httpPost_GetWebTicketToken"))
        return fail(3);

    debug("KelsaHttp Sending http POST request to webticket service mex url");
    const auto metadata =
        exchange(soapPost(metadataUrl, "application/soap+xml", metadataRequest(metadataUrl), false), {9, 10});
    if (!metadata) return {};
    const std::string service = serviceElement(*metadata);
    systemLog("subs=" + service);
    if (service.empty()) return fail(13);
    const std::string webTicketService = wsFedBearerLocation(service);
    systemLog("webTicketServicelocation=" + webTicketService);
    if (webTicketService.empty()) return fail(15);

    // Managed or federated: the identity platform's user realm (the name as one query value).
    const std::string identity = "https://" + config_.identityHost;
    HttpRequest realmRequest;
    realmRequest.url = identity + "/getuserrealm.srf?login=" + percentEncode(userName) + "&xml=1";
    if (!UrlParts::parse(realmRequest.url)) return fail(16);
    debug("KelsaHttp Sending http GET request to the user realm of the identity platform");
    const auto realm = exchange(std::move(realmRequest), {18, 19});
    if (!realm) return {};
    systemLog("resultString=" + *realm);

    const std::string platformTokenUrl = identity + "/RST2.srf";
    const std::string platformTo = "https://" + asciiLower(config_.identityHost) + "/rst2.srf";
    std::string securityToken;
    std::optional<std::string> platformReply;
    if (realm->find("STSAuthURL") != std::string::npos) {
        // Federated: the password goes only to the domain's own token service.
        const std::string sts = textBetween(*realm, "<STSAuthURL>", "</STSAuthURL>").value_or("");
        if (sts.empty() || !webTicketSecretMayGoTo(sts, true)) return fail(21);
        debug("KelsaHttp Sending http POST request");
        const auto stsReply =
            exchange(soapPost(sts, "application/soap+xml",
                              usernameTokenRequest(sts, "urn:federation:MicrosoftOnline", userName, password,
                                                   Timestamp::at(wallNow()), true),
                              true),
                     {27, 28});
        if (!stsReply) return {};
        systemLog("resultString=" + SecretNote("token reply", *stsReply));
        securityToken =
            textBetween(*stsReply, "<t:RequestedSecurityToken>", "</t:RequestedSecurityToken>").value_or("");
        systemLog("encryptedSecurityToken=" + SecretNote("security token", securityToken));
        if (securityToken.empty()) return fail(31);
        if (!webTicketSecretMayGoTo(platformTokenUrl, false)) return fail(32);
        debug("KelsaHttp Sending http POST request");
        platformReply =
            exchange(soapPost(platformTokenUrl, "application/xml",
                              federatedTokenRequest(platformTo, webTicketService, securityToken), true),
                     {38, 39});
    } else {
        if (!webTicketSecretMayGoTo(platformTokenUrl, false)) return fail(40);
        debug("KelsaHttp Sending http POST request");
        platformReply = exchange(soapPost(platformTokenUrl, "application/xml",
                                          usernameTokenRequest(platformTo, webTicketService, userName,
                                                               password, Timestamp::at(wallNow()), false),
                                          true),
                                 {46, 47});
    }
    if (!platformReply) return {};
    systemLog("resultString=" + SecretNote("token reply", *platformReply));
    std::string proofSecret;
    if (const auto token =
            textBetween(*platformReply, "<wst:RequestedSecurityToken>", "</wst:RequestedSecurityToken>")) {
        securityToken = *token;
        proofSecret = textBetween(*platformReply, "<wst:BinarySecret>", "</wst:BinarySecret>").value_or("");
    }
    systemLog("encryptedSecurityToken=" + SecretNote("security token", securityToken));
    systemLog("binarySecret=" + SecretNote("proof secret", proofSecret));
    if (securityToken.empty()) return fail(50);
    if (proofSecret.empty()) return fail(52);

    // The ticket goes only to the sign-in domains' own web ticket service, over https.
    if (!webTicketSecretMayGoTo(webTicketService, false)) return fail(53);
    debug("KelsaHttp Sending http POST request");
    const auto issued = exchange(soapPost(webTicketService, "text/xml; charset=utf-8",
                                          issueRequest(webTicketService, userName, securityToken, proofSecret,
                                                       Timestamp::at(wallNow())),
                                          true),
                                 {59, 60});
    if (!issued) return {};
    systemLog("resultString=" + SecretNote("issue reply", *issued));
    const std::string ticket =
        textBetween(*issued, "<RequestedSecurityToken>", "</RequestedSecurityToken>").value_or("");
    if (ticket.empty()) return fail(63);
    return "opaque=" + sharedStringUtils().encodeStringToBase64(ticket).value_or("");
}
