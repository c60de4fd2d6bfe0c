#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The SOAP bodies and reply readings of the web-ticket sign-in (WS-Transfer metadata, WS-Trust
// token requests, the web ticket issue). Bodies have no white space between elements; the user
// name and password are inserted as XML character data, the security token as an XML fragment.
namespace WebTicketSoap {

// Created and Expires of a request's timestamp: now and now + 300 s, as
// "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC.
struct Timestamp {
    std::string created;
    std::string expires;
    static Timestamp at(std::chrono::system_clock::time_point now);
};

// text with "&", "<" and ">" replaced by their entity references.
std::string escapeXml(std::string_view text);

// The characters after the first `from` up to the first `to` that follows it; none when either is
// missing (a plain text search: prefixes must match exactly).
std::optional<std::string> textBetween(std::string_view text, std::string_view from, std::string_view to);

// The WebTicketService element of a metadata reply, start tag to end tag; empty when missing.
std::string serviceElement(std::string_view metadata);
// The soap:address location of the last port named "WsFedBearer" in a service element; empty when
// there is none or the element is not readable XML.
std::string wsFedBearerLocation(std::string_view serviceElement);

// WS-Transfer Get of the service's metadata.
std::string metadataRequest(std::string_view metadataAddress);
// WS-Trust (February 2005) issue request with the user's name and password: to the domain's own
// security token service (appliesTo "urn:federation:MicrosoftOnline") or, for a managed domain, to
// the identity platform (appliesTo the web ticket service).
std::string usernameTokenRequest(std::string_view to, std::string_view appliesTo, std::string_view userName,
                                 std::string_view password, const Timestamp& time, bool noProofKey);
// WS-Trust (February 2005) issue request to the identity platform carrying the federation's token.
std::string federatedTokenRequest(std::string_view to, std::string_view appliesTo,
                                  std::string_view securityToken);
// WS-Trust 1.3 issue request of the web ticket itself.
std::string issueRequest(std::string_view webTicketService, std::string_view userName,
                         std::string_view securityToken, std::string_view proofSecret, const Timestamp& time);

}  // namespace WebTicketSoap
