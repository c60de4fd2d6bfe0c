// The UCWA application: authenticated autodiscovery, the application set-up and the presence read.
#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "core/LogExcerpt.h"
#include "core/SystemLog.h"
#include "services/http/UrlParts.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/UcwaJson.h"
#include "services/webservices/XmlLinks.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }

// The token goes in a header whose name SfbAuthToken derives from the token's kind. No method is
// set here, so each caller sets one or keeps the request's default.
HttpRequest tokenRequest(const std::string& url, const SfbAuthToken& token) {
    HttpRequest request;
    request.url = url;
    request.carriesSecret = true;
    request.header(token.headerName(), token.token);
    return request;
}
}  // namespace

// Sends the token to the autodiscovery URL and reads the links of the "user" element. It returns
// the UCWA applications link if there is one, else the redirect, else an empty result. Both kinds
// of link are also recorded as named servers.
UcwaLinkResult KelsaHttp::RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(const std::string& url,
                                                                                const std::string& token,
                                                                                const std::string& kind) {
    const std::string name = "KelsaHttp RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl";
    debug(name + " Enter");
    auto earlyEnd = [&](int number) {
        debug(name + " Exit" + std::to_string(number) + "\n");
        debug(name + " Exit\n");
        return UcwaLinkResult{};
    };
    if (url.empty() || token.empty()) return earlyEnd(1);
    debug("KelsaHttp AutoDiscoveryServiceUrl: " + url);
    if (!UrlParts::parse(url)) return earlyEnd(2);
    // Checked before any request is built, so the token never reaches a host that the sign-in
    // domain policy refuses.
    if (!secretMayGoTo(url, "RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl")) return earlyEnd(3);
    HttpRequest request = tokenRequest(url, {token, kind});
    request.header("Accept", "application/vnd.microsoft.rtc.autodiscover+xml;v=1");
    debug("KelsaHttp Sending http GET request to Autodiscovery url");
    const HttpResponse response = send(std::move(request));
    if (!received(response)) return earlyEnd(4);
    debug(name + " - Datalength and ResultDataString as follows:");
    debug("data size: " + std::to_string(response.body.size()) + " bytes");
    debug("Result Data: " + LogExcerpt(response.body));
    // A body without readable links under "user" ends at exit 5.
    const auto links = ReadAutodiscoveryLinks(response.body, "user");
    if (!links) return earlyEnd(5);
    sharedSystemLog().write("xmldoc:" + LogExcerpt(response.body));
    std::string applications, redirect;
    // Link tokens are compared case-insensitively. If a token appears more than once, the last
    // href wins.
    for (const auto& [linkToken, href] : *links) {
        const std::string word = asciiLower(linkToken);
        if (word == "redirect") redirect = href;
        if (word == "ucwa") applications = href;
    }
    UcwaLinkResult result;
    // When both links are present, the applications link is returned and the redirect is only
    // recorded.
    if (!applications.empty())
        result = {"UcwaApplications", applications};
    else if (!redirect.empty())
        result = {"AutodiscoveryRedirect", redirect};
    // A request with a token goes only over verified https and is redirected only to the same host,
    // so the answer vouches for the servers it names whenever that host vouches.
    const std::string how = unvouched(response);
    // Both links are recorded even when only one is returned, each with the same unvouched reason.
    // An empty reason means the answer vouches for them.
    for (const std::string* named : {&applications, &redirect})
        if (!named->empty()) domains_.noteNamedServer(*named, how);
    debug(name + " Exit\n");
    return result;
}

// Step 1 posts the application to the applications URL. If that reply mentions makemeavailable,
// step 2 posts {} to that link and step 3 posts the application again. The last reply must hold
// the presence and events links, which are resolved against the applications URL.
UcwaSessionUrls KelsaHttp::httpPost_SetupApplicationsAndGetPresenceURL(const std::string& applicationsUrl,
                                                                       const std::string& token,
                                                                       const std::string& kind) {
    const std::string name = "KelsaHttp httpPost_SetupApplicationsAndGetPresenceURL";
    debug("\n" + name + " Enter");
    UcwaSessionUrls result;
    // The lambda returns result as it stands at that moment. Exit 26 therefore returns the
    // presence URL already filled in but no event channel URL.
    auto end = [&](std::optional<int> number) {
        if (number) debug(name + " Exit" + std::to_string(*number) + "\n");
        debug(name + " Exit\n");
        return result;
    };
    if (applicationsUrl.empty() || token.empty()) return end(1);
    if (!UrlParts::parse(applicationsUrl)) return end(2);
    if (!secretMayGoTo(applicationsUrl, "httpPost_SetupApplicationsAndGetPresenceURL")) return end(3);
    const SfbAuthToken auth{token, kind};
    std::string endpointId;
    {
        // The endpoint id source is called only under mutex_.
        std::lock_guard lock(mutex_);
        endpointId = endpointIdSource_();
    }
    // One id fills both fields; an id "e1" gives the userAgent "Orvent-e1".
    const std::string body =
        "{'Culture':'en-US','endpointId':'" + endpointId + "','userAgent':'Orvent-" + endpointId + "'}";
    debug("KelsaHttp http stream data for httpPost_SetupApplicationsAndGetPresenceURL: " + body);
    // This builds a fresh request each time, because send consumes its request and the same POST
    // is sent in both step 1 and step 3.
    auto applicationPost = [&] {
        HttpRequest request = tokenRequest(applicationsUrl, auth);
        request.method = "POST";
        request.header("Content-Type", "application/json");
        request.body = body;
        return request;
    };
    // A link that could lead off the applications server counts as missing.
    auto absolute = [&](const std::optional<std::string>& link) -> std::optional<std::string> {
        if (!link) return std::nullopt;
        auto url = UcwaAbsoluteLink(applicationsUrl, *link);
        if (!url) debug(name + " unusable link, not a path on the applications server: " + LogExcerpt(*link));
        return url;
    };
    auto logReply = [&](const HttpResponse& response, std::string_view step) {
        debug(name + " - Datalength and ResultDataString as follows (" + std::string(step) + "):");
        debug("data size: " + std::to_string(response.body.size()) + " bytes");
        debug("Result Data: " + LogExcerpt(response.body));
    };
    HttpResponse first = send(
        applicationPost(),
        "KelsaHttp Sending http POST request to server for setting up applications and getting presence url");
    // The result of received is not used, because the method ends here either way.
    if (!first.ok() || first.body.empty()) {
        debug(name + " Exit8\n");
        received(first);
        return end(std::nullopt);
    }
    logReply(first, "Step 1");
    debug("KelsaHttp Result Data: " + LogExcerpt(first.body));
    std::string chosen = first.body;
    // A case-insensitive search of the whole body. Without the word, the step 1 reply is parsed
    // for the links directly.
    if (asciiLower(first.body).find("makemeavailable") == std::string::npos) {
        debug("\nKelsaHttp makemeavailable not present");
    } else {
        const auto json = ParseBoundedJson(first.body);
        // A body that has the word but is not JSON is left as the chosen reply, so it fails the
        // parse below at exit 24.
        if (!json.is_discarded()) {
            debug("KelsaHttp Result Data JSON: " + LogExcerpt(first.body));
            if (auto l = listener())
                if (auto fullName = UcwaText(json, {"_embedded", "me", "name"}))
                    l->SetsfbFullUserName(*fullName);
            const auto availabilityUrl =
                absolute(UcwaText(json, {"_embedded", "me", "_links", "makeMeAvailable", "href"}));
            // A missing link, or one that leaves the applications server, ends at exit 11 before
            // the token is sent.
            if (!availabilityUrl) return end(11);
            debug("KelsaHttp makeMeAvailableUrl: " + *availabilityUrl);
            if (!secretMayGoTo(*availabilityUrl, "httpPost_SetupApplicationsAndGetPresenceURL"))
                return end(14);
            HttpRequest available = tokenRequest(*availabilityUrl, auth);
            available.method = "POST";
            available.header("Content-Type", "application/json");
            available.body = "{}";
            const HttpResponse second =
                send(std::move(available),
                     "KelsaHttp Sending http POST request to server for getting presence "
                     "url and event channel url");
            debug(name + " error: " + (second.ok() ? std::string("(null)") : second.error));
            // Only an empty body stops here. A failed status that still has a body goes on to step
            // 3.
            if (second.body.empty()) {
                debug(name + " resultData = nil");
                return end(18);
            }
            logReply(second, "Step 2");
            HttpResponse third = send(applicationPost(),
                                      "KelsaHttp Sending http POST request 2nd time to server for getting "
                                      "presence url and event channel url");
            if (!third.ok() || third.body.empty()) {
                debug(name + " Exit23\n");
                received(third);
                return end(std::nullopt);
            }
            logReply(third, "Step 3");
            // The step 3 reply replaces the step 1 reply as the source of the links.
            chosen = third.body;
        }
    }
    const auto json = ParseBoundedJson(chosen);
    if (json.is_discarded()) return end(24);
    debug("KelsaHttp Result Data JSON: " + LogExcerpt(chosen));
    const auto presence = absolute(UcwaText(json, {"_embedded", "me", "_links", "presence", "href"}));
    if (!presence) return end(25);
    result.UcwaPresenceUrl = *presence;
    debug("KelsaHttp Presence url: " + result.UcwaPresenceUrl);
    // The events link sits under the top-level _links, while the presence link sits under
    // _embedded.me.
    const auto events = absolute(UcwaText(json, {"_links", "events", "href"}));
    if (!events) return end(26);
    result.UcwaEventChannelUrl = *events;
    debug("KelsaHttp Event channel url: " + result.UcwaEventChannelUrl);
    return end(std::nullopt);
}

// Reads the presence resource with the token and passes its availability to the listener, then has
// the listener map it. The raw availability word is returned.
std::optional<std::string> KelsaHttp::httpGet_MyPresence(const std::string& presenceUrl,
                                                         const std::string& token, const std::string& kind) {
    const std::string name = "KelsaHttp httpGet_MyPresence";
    debug("\n" + name + " Enter");
    auto earlyEnd = [&](int number) -> std::optional<std::string> {
        debug(name + " Exit" + std::to_string(number) + "\n");
        return std::nullopt;
    };
    if (presenceUrl.empty() || token.empty()) return earlyEnd(1);
    if (!UrlParts::parse(presenceUrl)) return earlyEnd(2);
    if (!secretMayGoTo(presenceUrl, "httpGet_MyPresence")) return earlyEnd(3);
    debug("KelsaHttp Sending http GET request to server for getting presence");
    const HttpResponse response = send(tokenRequest(presenceUrl, {token, kind}));
    if (!received(response)) return earlyEnd(4);
    debug(name + " - Datalength and ResultDataString as follows:");
    debug("data size: " + std::to_string(response.body.size()) + " bytes");
    debug("Result Data: " + LogExcerpt(response.body));
    const auto json = ParseBoundedJson(response.body);
    if (json.is_discarded()) return earlyEnd(5);
    debug("KelsaHttp Result Data JSON: " + LogExcerpt(response.body));
    const auto availability = UcwaText(json, {"availability"});
    debug("KelsaHttp Presence: " + availability.value_or("(null)"));
    if (auto l = listener()) {
        // The raw word is set first and may then be replaced. "Busy" with activity "on-the-phone"
        // becomes "OnCall", and with any other activity stays "Busy". A missing availability
        // reaches the listener as none.
        l->SetsfbUserStatus(availability);
        if (const auto activity = UcwaText(json, {"activity"}); activity && availability == "Busy")
            l->SetsfbUserStatus(std::string(*activity == "on-the-phone" ? "OnCall" : "Busy"));
        // Called on every reply, so the listener maps whatever word was set last.
        l->SetSfbStatus();
    }
    debug(name + " Exit\n");
    // The caller gets the unmapped word, so "Busy" is returned even when the listener was given
    // "OnCall".
    return availability;
}
