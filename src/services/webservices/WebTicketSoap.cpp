/*
 * Builds the SOAP request bodies of the web-ticket sign-in by string concatenation and reads the
 * few values needed from the replies. The three February 2005 WS-Trust requests share one SOAP 1.2
 * frame from trust2005Request, differing only in the wsse:Security content and the optional
 * NoProofKey. issueRequest builds its own SOAP 1.1, WS-Trust 1.3 envelope. Timestamps come from
 * Timestamp::at, and user text passes through escapeXml, while tokens go in verbatim as XML.
 */
#include "services/webservices/WebTicketSoap.h"

#include <cstdio>
#include <ctime>

#include "services/webservices/XmlLinks.h"

namespace WebTicketSoap {
namespace {
constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kAddressing = "http://www.w3.org/2005/08/addressing";
constexpr std::string_view kSecext =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr std::string_view kPolicy = "http://schemas.xmlsoap.org/ws/2004/09/policy";
constexpr std::string_view kTrust2005 = "http://schemas.xmlsoap.org/ws/2005/02/trust";
constexpr std::string_view kTrust13 = "http://docs.oasis-open.org/ws-sx/ws-trust/200512";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Turns a view into a string so it can take part in std::string concatenation with +.
std::string str(std::string_view text) { return std::string(text); }

// The frame the three WS-Trust (February 2005) requests share; `security` fills wsse:Security.
std::string trust2005Request(std::string_view to, std::string_view appliesTo, const std::string& security,
                             bool noProofKey) {
    // The prefixes declared on the Envelope (S, wsse, wsp, wsu, wsa, wst) cover the header, the
    // body and the security content, so a security fragment may use wsse: and wsu: without
    // declaring them.
    std::string body = str(kDeclaration);
    body += "<S:Envelope xmlns:S=\"" + str(kSoap12) + "\" xmlns:wsse=\"" + str(kSecext) + "\" xmlns:wsp=\"" +
            str(kPolicy) + "\" xmlns:wsu=\"" + str(kUtility) + "\" xmlns:wsa=\"" + str(kAddressing) +
            "\" xmlns:wst=\"" + str(kTrust2005) + "\">";
    body += "<S:Header><wsa:Action S:mustUnderstand=\"1\">" + str(kTrust2005) + "/RST/Issue</wsa:Action>";
    body += "<wsa:To S:mustUnderstand=\"1\">" + str(to) + "</wsa:To>";
    body +=
        "<ps:AuthInfo xmlns:ps=\"http://schemas.microsoft.com/LiveID/SoapServices/v1\" Id=\"PPAuthInfo\">"
        "<ps:BinaryVersion>5</ps:BinaryVersion><ps:HostingApp>Managed IDCRL</ps:HostingApp></ps:AuthInfo>";
    // security goes in unescaped. usernameTokenRequest escapes its own text first, and
    // federatedTokenRequest passes a token that is already XML.
    body += "<wsse:Security>" + security + "</wsse:Security></S:Header>";
    body += "<S:Body><wst:RequestSecurityToken Id=\"RST0\"><wst:RequestType>" + str(kTrust2005) +
            "/Issue</wst:RequestType><wsp:AppliesTo><wsa:EndpointReference><wsa:Address>" + str(appliesTo) +
            "</wsa:Address></wsa:EndpointReference></wsp:AppliesTo>";
    // KeyType is present only when noProofKey is true; otherwise the request carries no KeyType at
    // all.
    if (noProofKey)
        body += "<wst:KeyType>http://schemas.xmlsoap.org/ws/2005/05/identity/NoProofKey</wst:KeyType>";
    body += "</wst:RequestSecurityToken></S:Body></S:Envelope>";
    return body;
}

std::string isoTime(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    // This is floor division for times before the epoch. For ms = -1500, ms / 1000 is -1 and ms %
    // 1000 is -500, so seconds becomes -2 and millis 500, giving -2 s + 0.5 s.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
    std::tm tm{};
    // gmtime_r fills tm in UTC without gmtime's shared buffer. tm_year counts from 1900 and tm_mon
    // from 0, hence the corrections in the format.
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}
}  // namespace

Timestamp Timestamp::at(std::chrono::system_clock::time_point now) {
    // Both values come from the same now, so Expires is always exactly 300 s after Created.
    return {isoTime(now), isoTime(now + std::chrono::seconds(300))};
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Only &, < and > are replaced, because the results go into element content, where quotes need
    // no escaping.
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> textBetween(std::string_view text, std::string_view from, std::string_view to) {
    const auto start = text.find(from);
    if (start == std::string_view::npos) return std::nullopt;
    const auto begin = start + from.size();
    // The search for to starts after from. With "<a>x</a><a>y</a>", from "<a>" and to "</a>", the
    // result is "x".
    const auto end = text.find(to, begin);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(begin, end - begin));
}

std::string serviceElement(std::string_view metadata) {
    constexpr std::string_view kStart = "<wsdl:service name=\"WebTicketService\">";
    constexpr std::string_view kEnd = "</wsdl:service>";
    // When the start tag is found but no end tag follows, textBetween gives none and the result is
    // the start tag followed directly by the end tag.
    if (metadata.find(kStart) == std::string_view::npos) return {};
    return str(kStart) + textBetween(metadata, kStart, kEnd).value_or("") + str(kEnd);
}

std::string wsFedBearerLocation(std::string_view serviceElement) {
    pugi::xml_document doc;
    if (!LoadOutsideXml(doc, serviceElement)) return {};
    const pugi::xml_node service = doc.document_element();
    // XmlChildNamed may match "wsdl:port" in another case. The loop then follows only siblings
    // spelt exactly like that first match, so ports spelt otherwise are passed over.
    const pugi::xml_node first = XmlChildNamed(service, "wsdl:port");
    std::string location;
    // A lone port counts as a list of one; a later match replaces an earlier one.
    for (pugi::xml_node port = first; port; port = port.next_sibling(first.name()))
        if (std::string_view(port.attribute("name").value()) == "WsFedBearer")
            location = port.child("soap:address").attribute("location").value();
    return location;
}

std::string metadataRequest(std::string_view metadataAddress) {
    return "<soap12:Envelope xmlns:soap12=\"" + str(kSoap12) + "\" xmlns:wsa=\"" + str(kAddressing) +
           "\"><soap12:Header><wsa:Action soap12:mustUnderstand=\"1\">"
           "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get</wsa:Action><wsa:ReplyTo><wsa:Address>" +
           str(kAddressing) + "/anonymous</wsa:Address></wsa:ReplyTo><wsa:To soap12:mustUnderstand=\"1\">" +
           str(metadataAddress) + "</wsa:To></soap12:Header><soap12:Body></soap12:Body></soap12:Envelope>";
}

std::string usernameTokenRequest(std::string_view to, std::string_view appliesTo, std::string_view userName,
                                 std::string_view password, const Timestamp& time, bool noProofKey) {
    // User name and password are escaped as character data. The timestamp strings come from
    // isoTime and hold no characters that need escaping.
    const std::string security = "<wsse:UsernameToken wsu:Id=\"user\"><wsse:Username>" + escapeXml(userName) +
                                 "</wsse:Username><wsse:Password>" + escapeXml(password) +
                                 "</wsse:Password></wsse:UsernameToken><wsu:Timestamp Id=\"Timestamp\">"
                                 "<wsu:Created>" +
                                 time.created + "</wsu:Created><wsu:Expires>" + time.expires +
                                 "</wsu:Expires></wsu:Timestamp>";
    return trust2005Request(to, appliesTo, security, noProofKey);
}

std::string federatedTokenRequest(std::string_view to, std::string_view appliesTo,
                                  std::string_view securityToken) {
    // The false requests no proof key, so the KeyType element is left out.
    return trust2005Request(to, appliesTo, str(securityToken), false);
}

std::string issueRequest(std::string_view webTicketService, std::string_view userName,
                         std::string_view securityToken, std::string_view proofSecret,
                         const Timestamp& time) {
    std::string body = str(kDeclaration);
    body += "<s:Envelope xmlns:s=\"" + str(kSoap11) + "\" xmlns:a=\"" + str(kAddressing) + "\">";
    body += "<s:Header><a:Action s:mustUnderstand=\"1\">" + str(kTrust13) + "/RST/Issue</a:Action>";
    // The MessageID and the Context attribute below are fixed constants, the same in every issue
    // request.
    body += "<a:MessageID>urn:uuid:405c3598-61da-41c2-96a5-643b1740f202</a:MessageID>";
    body += "<a:To s:mustUnderstand=\"1\">" + str(webTicketService) + "</a:To>";
    // Timestamp uses a default namespace rather than a wsu prefix, and securityToken is placed
    // verbatim after it inside o:Security.
    body += "<o:Security xmlns:o=\"" + str(kSecext) + "\" s:mustUnderstand=\"1\"><Timestamp xmlns=\"" +
            str(kUtility) + "\"><Created>" + time.created + "</Created><Expires>" + time.expires +
            "</Expires></Timestamp>" + str(securityToken) + "</o:Security></s:Header>";
    body += "<s:Body><RequestSecurityToken xmlns=\"" + str(kTrust13) +
            "\" Context=\"932e5b85-c2be-4eed-aaca-c5936f56af00\"><TokenType>"
            "http://docs.oasis-open.org/wss/oasis-wss-saml-token-profile-1.1#SAMLV1.1</TokenType>"
            "<RequestType>" +
            str(kTrust13) + "/RST/Issue</RequestType><AppliesTo xmlns=\"" + str(kPolicy) +
            "\"><a:EndpointReference><a:Address>" + str(webTicketService) +
            "</a:Address></a:EndpointReference></AppliesTo>";
    body +=
        "<Claims Dialect=\"urn:component:Microsoft.Rtc.WebAuthentication.2010:authclaims\">"
        "<auth:ClaimType xmlns:auth=\"http://schemas.xmlsoap.org/ws/2006/12/authorization\" "
        "Uri=\"http://schemas.xmlsoap.org/ws/2005/05/identity/claims/uri\" "
        "Optional=\"false\"><auth:Value>sip:" +
        escapeXml(userName) + "</auth:Value></auth:ClaimType></Claims>";
    // proofSecret goes into BinarySecret as given, and KeyType asks for a symmetric key, unlike
    // the February 2005 requests.
    body += "<Entropy><BinarySecret Type=\"" + str(kTrust13) + "/Nonce\">" + str(proofSecret) +
            "</BinarySecret></Entropy><KeyType>" + str(kTrust13) +
            "/SymmetricKey</KeyType></RequestSecurityToken></s:Body></s:Envelope>";
    return body;
}

}  // namespace WebTicketSoap
