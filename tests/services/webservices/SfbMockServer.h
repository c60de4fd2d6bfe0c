/*
 * Fakes the servers a client signs in against and then talks to: a discovery document, an OAuth or
 * web-ticket sign-in, and the UCWA application, presence and event resources, over one HTTPS mock
 * and one plain HTTP mock. The constructor installs the OAuth password flow, and useWebTickets()
 * later replaces some of those handlers with the web-ticket chain, in which each step's answer
 * holds what the next step must send back. Handlers check requests by substring or exact match and
 * build replies from the constants. secrets() pairs with sawText() so tests can check that no
 * credential or token showed up in traffic. applicationPosts is shared between the test and the
 * applications handler.
 */
#pragma once
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/HttpsMockServer.h"

// A Skype for Business server for one sign-in name "ann@corp.test" with the password kPassword:
// discovery on lyncdiscoverinternal.corp.test (https and http), the pool webpool.corp.test with the
// OAuth challenge, the token service and UCWA (also answered as ucwa.corp.test and, for a pool whose
// UCWA lives in another domain, ucwa.fabrikam.test). useWebTickets() makes the pool ask for web tickets
// instead, from its web ticket service, the identity platform login.test and, for a federated
// domain, the token service sts.fabrikam.test. Tests change single answers through https / plain.
class SfbMockServer {
public:
    // The password holds '&', '=', '+', '%' and '<', so it is garbled unless the client escapes it
    // correctly in form bodies and in XML.
    static constexpr const char* kPassword = "p&=+%w<rd";
    static constexpr const char* kAccessToken = "cwt-SECRET-0123456789";
    static constexpr const char* kUserUrl =
        "https://webpool.corp.test/Autodiscover/AutodiscoverService.svc/root/user";
    static constexpr const char* kOAuthUrl =
        "https://webpool.corp.test/Autodiscover/AutodiscoverService.svc/root/oauth/user";
    static constexpr const char* kApplicationsPath = "/ucwa/oauth/v1/applications";
    static constexpr const char* kEventsPath = "/ucwa/oauth/v1/applications/101/events";
    static constexpr const char* kPresencePath = "/ucwa/oauth/v1/applications/101/me/presence";
    static constexpr const char* kAvailabilityPath = "/ucwa/oauth/v1/applications/101/me/makeMeAvailable";
    static constexpr const char* kUserPath = "/Autodiscover/AutodiscoverService.svc/root/user";
    static constexpr const char* kOAuthPath = "/Autodiscover/AutodiscoverService.svc/root/oauth/user";

    // "evil.test" with a Cyrillic e, in its ASCII form.
    static constexpr const char* kLookAlikeHost = "xn--vil-qdd.test";

    // The web-ticket sign-in.
    static constexpr const char* kIdentityHost = "login.test";
    // kPassword with '&' written as "&amp;" and '<' as "&lt;", the only way the token services
    // below accept it.
    static constexpr const char* kPasswordInXml = "p&amp;=+%w&lt;rd";
    static constexpr const char* kWebTicketUrl = "https://webpool.corp.test/WebTicket/WebTicketService.svc";
    static constexpr const char* kMexPath = "/WebTicket/WebTicketService.svc/mex";
    static constexpr const char* kBearerPath = "/WebTicket/WebTicketService.svc/WsFedBearer";
    static constexpr const char* kStsUrl = "https://sts.fabrikam.test/adfs/services/trust/2005/usernamemixed";
    static constexpr const char* kStsPath = "/adfs/services/trust/2005/usernamemixed";
    static constexpr const char* kStsToken =
        "<saml:Assertion "
        "xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\">FED-ASSERTION-SECRET</saml:Assertion>";
    static constexpr const char* kPlatformToken = "<EncryptedData>PLATFORM-TOKEN-SECRET</EncryptedData>";
    static constexpr const char* kProofSecret = "PROOF-SECRET-3q2+7w==";
    static constexpr const char* kTicket = "TICKET-SECRET-42";
    // "opaque=" and the Base64 form of kTicket.
    static constexpr const char* kOpaqueTicket = "opaque=VElDS0VULVNFQ1JFVC00Mg==";

    // What must never reach a log: the password (also as XML), tokens, the proof secret, the ticket.
    static std::vector<std::string> secrets() {
        // Token entries are bare markers rather than whole XML elements, so a token is still found
        // after its markup is stripped. "PROOF-SECRET" is only a prefix of kProofSecret, so even
        // part of it counts. kOpaqueTicket + 7 skips the 7 characters of "opaque=" and leaves only
        // the encoded ticket.
        return {kPassword,
                kPasswordInXml,
                kAccessToken,
                "FED-ASSERTION-SECRET",
                "PLATFORM-TOKEN-SECRET",
                "PROOF-SECRET",
                "TICKET-SECRET",
                kOpaqueTicket + 7};
    }

    // https answers for nine hosts, including the look-alike and "evil.test" hosts. plain answers
    // only for the two discovery hosts, over HTTP. applicationPosts is declared after both
    // servers, so it already exists when the body calls setUcwaLinks().
    SfbMockServer()
        : https({"lyncdiscoverinternal.corp.test", "lyncdiscover.corp.test", "webpool.corp.test",
                 "ucwa.corp.test", "ucwa.fabrikam.test", "evil.test", kLookAlikeHost, kIdentityHost,
                 "sts.fabrikam.test"}),
          plain({"lyncdiscoverinternal.corp.test", "lyncdiscover.corp.test"}, HttpsMockServer::Scheme::Http) {
        // Only https gets a discovery root here. The document offers both the user link and the
        // OAuth link.
        https.reply("GET", "/",
                    xml(std::string("<Link token=\"User\" href=\"") + kUserUrl +
                        "\"/><Link token=\"OAuth\" href=\"" + kOAuthUrl + "\"/>"));
        // The value of the authorization header is never checked: any header at all yields the
        // UCWA link. Without one, the 401 carries two challenges, and the MsRtcOAuth href spells
        // the host and path in mixed case and lists "password" among its grant types.
        https.on("GET", kOAuthPath, [](const MockRequest& request, MockResponse& out) {
            if (!request.header("authorization")) {
                out.status = 401;
                out.headers = {{"WWW-Authenticate", "Bearer trusted_issuers=\"\", client_id=\"00000004\""},
                               {"WWW-Authenticate",
                                "MsRtcOAuth href=\"https://WebPool.corp.test/WebTicket/oauthtoken\","
                                "grant_type=\"urn:microsoft.rtc:windows,urn:microsoft.rtc:anonmeeting,"
                                "password\""}};
                out.body = "challenge";
                return;
            }
            out.contentType = "application/xml";
            out.body =
                "<AutodiscoverResponse><User><Link token=\"Ucwa\" "
                "href=\"https://webpool.corp.test/ucwa/oauth/v1/applications\"/></User>"
                "</AutodiscoverResponse>";
        });
        // The client asks for the token service in lower case (IIS paths ignore case).
        for (const char* path : {"/WebTicket/oauthtoken", "/webticket/oauthtoken"})
            https.on("POST", path, [](const MockRequest& request, MockResponse& out) {
                out.contentType = "application/json";
                // Both fields are matched exactly after form decoding. Any other user or password
                // gets invalid_grant with the default status.
                const auto password = request.params.find("password");
                const auto user = request.params.find("username");
                if (password != request.params.end() && password->second == kPassword &&
                    user != request.params.end() && user->second == "ann@corp.test")
                    out.body = std::string("{\"token_type\":\"Bearer\",\"access_token\":\"") + kAccessToken +
                               "\",\"expires_in\":28799}";
                else
                    out.body = "{\"error\":\"invalid_grant\"}";
            });
        // The events link carries the query "?ack=1", as the server would write it.
        setUcwaLinks(kAvailabilityPath, kPresencePath, std::string(kEventsPath) + "?ack=1");
        // The availability POST always succeeds with an empty JSON object.
        https.reply("POST", kAvailabilityPath, {200, {}, "{}", "application/json"});
        setPresence("{\"availability\":\"Busy\",\"activity\":\"on-the-phone\"}");
    }

    // The pool asks for web tickets; the user's domain is managed, or federated with its own token
    // service. Every answer is given only to a request that carries what it needs. ucwaHost: where
    // the user's UCWA applications live (another host asks for a ticket of its own).
    void useWebTickets(bool federated, const std::string& ucwaHost = "webpool.corp.test") {
        // Built once from ucwaHost. If it names another host, the client has to fetch a second
        // ticket for it.
        const std::string ucwaLink = "<AutodiscoverResponse><User><Link token=\"Ucwa\" href=\"https://" +
                                     ucwaHost + kApplicationsPath + "\"/></User></AutodiscoverResponse>";
        // Replaces the constructor's OAuth handler. It now always answers 401, and the grant types
        // no longer include "password", so the client cannot take the OAuth token path.
        https.on("GET", kOAuthPath, [](const MockRequest&, MockResponse& out) {
            out.status = 401;
            out.headers = {{"WWW-Authenticate",
                            "MsRtcOAuth href=\"https://webpool.corp.test/WebTicket/oauthtoken\","
                            "grant_type=\"urn:microsoft.rtc:windows,urn:microsoft.rtc:anonmeeting\""}};
            out.body = "challenge";
        });
        // The applications resource refuses every GET and points to the web ticket service.
        https.reply("GET", kApplicationsPath,
                    {401, {{"X-MS-WebTicketURL", kWebTicketUrl}}, "web ticket required"});
        https.on("GET", kUserPath, [ucwaLink](const MockRequest& request, MockResponse& out) {
            // Only the exact header value "opaque=" plus the encoded ticket passes, which means
            // the client must wrap the ticket from the bearer endpoint.
            if (request.header("x-ms-webticket") == std::optional<std::string>(kOpaqueTicket)) {
                out.contentType = "application/xml";
                out.body = ucwaLink;
                return;
            }
            out.status = 401;
            // The 401 also offers Negotiate next to the web ticket URL.
            out.headers = {{"X-MS-WebTicketURL", kWebTicketUrl}, {"WWW-Authenticate", "Negotiate"}};
            out.body = "web ticket required";
        });
        // The named port's address is kWebTicketUrl plus "/WsFedBearer", which is kBearerPath on
        // webpool.
        https.reply("POST", kMexPath, {200, {}, metadata("WsFedBearer"), "application/soap+xml"});
        // getuserrealm.srf is registered on https without a host check. In the federated case
        // STSAuthURL points at kStsUrl on sts.fabrikam.test.
        https.reply(
            "GET", "/getuserrealm.srf",
            {200,
             {},
             federated ? std::string("<RealmInfo Success=\"true\"><NameSpaceType>Federated</NameSpaceType>"
                                     "<STSAuthURL>") +
                             kStsUrl + "</STSAuthURL></RealmInfo>"
                       : "<RealmInfo Success=\"true\"><NameSpaceType>Managed</NameSpaceType></RealmInfo>",
             "text/xml"});
        // The user name and the escaped password must appear exactly as written, prefixes
        // included. An unescaped password, such as a raw '<', never matches.
        const std::string credentials =
            std::string("<wsse:Username>ann@corp.test</wsse:Username><wsse:Password>") + kPasswordInXml +
            "</wsse:Password>";
        // Answers the federated assertion for matching credentials. Otherwise it returns a fault
        // in the 200512 WS-Trust namespace with the prefix "s".
        https.on("POST", kStsPath, [credentials](const MockRequest& request, MockResponse& out) {
            out.contentType = "application/soap+xml";
            out.body =
                request.body.find(credentials) != std::string::npos
                    ? std::string(
                          "<s:Envelope><s:Body><t:RequestSecurityTokenResponse><t:RequestedSecurityToken>") +
                          kStsToken +
                          "</t:RequestedSecurityToken></t:RequestSecurityTokenResponse></s:Body></s:Envelope>"
                    : failedAuthentication("s", "http://docs.oasis-open.org/ws-sx/ws-trust/200512");
        });
        https.on(
            "POST", "/RST2.srf", [credentials, federated](const MockRequest& request, MockResponse& out) {
                // Federated: the body must carry the whole kStsToken assertion passed on from the
                // domain's token service. Managed: the body must carry the credentials themselves.
                const bool signedIn = federated ? request.body.find(kStsToken) != std::string::npos
                                                : request.body.find(credentials) != std::string::npos;
                out.contentType = "application/soap+xml";
                // On success it returns the platform token and the proof secret, both of which the
                // bearer request needs. On failure it returns a fault in the 2005/02 trust
                // namespace with the prefix "S".
                out.body =
                    signedIn
                        ? std::string(
                              "<S:Envelope><S:Body><wst:RequestSecurityTokenResponse>"
                              "<wst:RequestedSecurityToken>") +
                              kPlatformToken +
                              "</wst:RequestedSecurityToken><wst:RequestedProofToken><wst:BinarySecret>" +
                              kProofSecret +
                              "</wst:BinarySecret></wst:RequestedProofToken>"
                              "</wst:RequestSecurityTokenResponse></S:Body></S:Envelope>"
                        : failedAuthentication("S", "http://schemas.xmlsoap.org/ws/2005/02/trust");
            });
        https.on("POST", kBearerPath, [](const MockRequest& request, MockResponse& out) {
            // The ticket is granted only when the request carries both the platform token and the
            // proof secret.
            const bool granted = request.body.find(kPlatformToken) != std::string::npos &&
                                 request.body.find(kProofSecret) != std::string::npos;
            out.contentType = "text/xml";
            out.body =
                granted ? std::string(
                              "<s:Envelope><s:Body><RequestSecurityTokenResponse>"
                              "<RequestedSecurityToken>") +
                              kTicket +
                              "</RequestedSecurityToken></RequestSecurityTokenResponse></s:Body></s:Envelope>"
                        : "<s:Envelope><s:Body><s:Fault>no ticket</s:Fault></s:Body></s:Envelope>";
        });
    }
    // The SOAP 1.2 fault with which a WS-Trust token service refuses the user name or password.
    static std::string failedAuthentication(const std::string& soap, const std::string& trust) {
        // soap is the envelope prefix. For example, "s" gives
        // "<s:Envelope><s:Body><s:Fault><s:Code><s:Value>s:Sender…", while the subcode always uses
        // the wst prefix, bound to trust.
        const std::string s = soap + ":";
        return "<" + s + "Envelope><" + s + "Body><" + s + "Fault><" + s + "Code><" + s + "Value>" + s +
               "Sender</" + s + "Value><" + s + "Subcode><" + s + "Value xmlns:wst=\"" + trust +
               "\">wst:FailedAuthentication</" + s + "Value></" + s + "Subcode></" + s + "Code><" + s +
               "Reason><" + s + "Text xml:lang=\"en-US\">Authentication Failure</" + s + "Text></" + s +
               "Reason></" + s + "Fault></" + s + "Body></" + s + "Envelope>";
    }
    // Web ticket service metadata whose WebTicketService has a negotiate port and one named `port`.
    static std::string metadata(const std::string& port) {
        // The negotiate port points at the service root. Passing a name other than "WsFedBearer"
        // gives metadata that has no port by that name.
        return "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap12/\"><wsdl:service "
               "name=\"WebTicketService\">"
               "<wsdl:port name=\"WebTicketServiceWinNegotiate\"><soap:address location=\"" +
               std::string(kWebTicketUrl) + "\"/></wsdl:port><wsdl:port name=\"" + port +
               "\"><soap:address location=\"" + kWebTicketUrl +
               "/WsFedBearer\"/></wsdl:port></wsdl:service></wsdl:definitions>";
    }

    // Wraps links in a 200 discovery document marked AccessLocation Internal, inside a Root
    // element.
    static MockResponse xml(const std::string& links) {
        return {200,
                {},
                "<AutodiscoverResponse AccessLocation=\"Internal\"><Root>" + links +
                    "</Root></AutodiscoverResponse>",
                "application/xml"};
    }
    // The links the application POSTs answer with, as the server wrote them: the first POST of a
    // set-up offers makeMeAvailable, the second names the presence and the event channel.
    void setUcwaLinks(const std::string& availability, const std::string& presence,
                      const std::string& events) {
        // Resetting to 0 makes the next applications POST the first of a pair again. Posts 0, 2,
        // 4… offer makeMeAvailable, and posts 1, 3… carry the events and presence links.
        applicationPosts = 0;
        https.on("POST", kApplicationsPath,
                 [this, availability, presence, events](const MockRequest&, MockResponse& out) {
                     out.contentType = "application/json";
                     // applicationPosts++ returns the old value before the parity test.
                     // nlohmann::json(x).dump() emits each href as a quoted, escaped JSON string,
                     // so "/p" becomes "\"/p\"".
                     out.body =
                         applicationPosts++ % 2 == 0
                             ? R"({"_embedded":{"me":{"name":"Ann Example","_links":{"makeMeAvailable":)"
                               R"({"href":)" +
                                   nlohmann::json(availability).dump() + "}}}}}"
                             : R"({"_links":{"events":{"href":)" + nlohmann::json(events).dump() +
                                   R"(}},"_embedded":{"me":{"_links":{"presence":{"href":)" +
                                   nlohmann::json(presence).dump() + "}}}}}";
                 });
    }
    void setPresence(std::string body) {
        // Replaces the presence answer. Each GET gets the same body with status 200.
        https.reply("GET", kPresencePath, {200, {}, std::move(body), "application/json"});
    }
    // Event batches answered in order; after the last, the channel answers "applicationnotfound".
    void setEventBatches(std::vector<std::string> batches) {
        // The queue, index and mutex sit behind shared pointers so every copy of the handler
        // shares one position across calls. The lock keeps concurrent polls from receiving the
        // same batch or skipping one.
        auto queue = std::make_shared<std::vector<std::string>>(std::move(batches));
        auto next = std::make_shared<std::size_t>(0);
        auto mutex = std::make_shared<std::mutex>();
        https.on("GET", kEventsPath, [queue, next, mutex](const MockRequest&, MockResponse& out) {
            std::lock_guard lock(*mutex);
            out.contentType = "application/json";
            // Once the index reaches the end, every further poll gets the not-found body, with the
            // default status.
            out.body = *next < queue->size() ? (*queue)[(*next)++]
                                             : "{\"code\":\"NotFound\",\"subcode\":\"ApplicationNotFound\"}";
        });
    }
    std::vector<std::string> connectTo() const {
        // The entries from https come first, followed by those from plain.
        auto all = https.connectTo();
        for (auto& entry : plain.connectTo()) all.push_back(entry);
        return all;
    }
    // True when any request to any of the servers carried text.
    bool sawText(const std::string& text) const { return https.sawText(text) || plain.sawText(text); }

    // Serves the hosts over TLS. Tests override single answers on it with on() or reply().
    HttpsMockServer https;
    // Serves only discovery, over HTTP.
    HttpsMockServer plain;
    // Counts applications POSTs since the last setUcwaLinks(). Its parity picks the reply.
    std::atomic<int> applicationPosts{0};
};

// A batch with one presence event per entry of types, and a next link.
inline std::string presenceBatch(const std::vector<std::string>& types, int next) {
    // Events are joined with commas. For example, types {"added","updated"} with next 2 give two
    // presence events, each linking "/x", and a next href ending in "events?ack=2".
    std::string events;
    for (const auto& type : types) {
        if (!events.empty()) events += ",";
        events += "{\"link\":{\"rel\":\"presence\",\"href\":\"/x\"},\"type\":\"" + type + "\"}";
    }
    // The next link lies under the same application 101 path as kEventsPath.
    return "{\"_links\":{\"next\":{\"href\":\"/ucwa/oauth/v1/applications/101/events?ack=" +
           std::to_string(next) + "\"}},\"sender\":[{\"rel\":\"me\",\"events\":[" + events + "]}]}";
}
