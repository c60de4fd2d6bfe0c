/*
 * Asks Microsoft Graph for the signed-in user's presence and turns the reply into a PresenceReply.
 * GetPresenceFromMicrosoftGraph sends one GET with the caller's Authorization value, the
 * configured time-out and the caller's stop token. Any response that ok() rejects, or a body that
 * is not a JSON object, ends as Kind::None. Otherwise an "inacall" activity wins. Failing that,
 * the availability is matched against the word table, and one outside the table gives
 * Kind::Unknown.
 */
#include "services/teams/GraphPresenceClient.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "services/http/HttpClient.h"
#include "services/http/UrlParts.h"
#include "services/teams/TeamsHttp.h"

namespace {

void Log(std::string_view line) { sharedDebugLog().WriteToLogFile(line); }

// A member that is absent or not a JSON string reads as nullopt, so a numeric or null availability
// counts the same as a missing one.
std::optional<std::string> TextMember(const nlohmann::json& reply, const char* name) {
    const auto it = reply.find(name);
    if (it == reply.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Each early exit passes through here, so it logs the exit line and returns the default reply,
// whose kind is None with an empty word.
PresenceReply None() {
    Log("TeamsApp GetPresenceFromMicrosoftGraph Exit");
    return {};
}

}  // namespace

GraphPresenceClient::GraphPresenceClient(HttpClient& http, TeamsConfig config,
                                         std::chrono::milliseconds timeout)
    : http_(http), config_(std::move(config)), timeout_(timeout) {}

PresenceReply GraphPresenceClient::GetPresenceFromMicrosoftGraph(std::string_view accessToken,
                                                                 std::stop_token stop) {
    Log("TeamsApp GetPresenceFromMicrosoftGraph Enter");
    HttpRequest request;
    request.url = config_.presenceUrl();
    request.header("Authorization", std::string(accessToken));
    // Marks the request as carrying a secret, because the Authorization header holds the access
    // token.
    request.carriesSecret = true;
    request.timeout = timeout_;
    request.stop = std::move(stop);
    Log("Sending http GET request to server for getting presence");
    const HttpResponse response = http_.perform(request);
    if (!response.ok()) {
        Log("TeamsApp Error in response error: " + response.error);
        return None();
    }
    Log("TeamsApp data size: " + std::to_string(response.body.size()) + " bytes, HTTP status " +
        std::to_string(response.status));
    const nlohmann::json reply = ParseBoundedJson(response.body);
    // Whatever ParseBoundedJson returns for an unparseable body, only an object goes on; an array
    // or a bare string also ends as None.
    if (!reply.is_object()) {
        Log("TeamsApp GetPresenceFromMicrosoftGraph Exit5");
        return None();
    }
    const auto availability = TextMember(reply, "availability");
    // A missing activity becomes an empty string, so it can never equal "inacall". Lowering makes
    // "InACall" and "INACALL" both match.
    const std::string activity = asciiLower(TextMember(reply, "activity").value_or(""));
    Log("TeamsApp availability: " + availability.value_or("(none)"));
    Log("TeamsApp activity: " + activity);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWords{{
        {"available", "Online"},
        {"busy", "Busy"},
        {"donotdisturb", "DoNotDisturb"},
        {"berightback", "BeRightBack"},
        {"away", "Away"},
        {"offline", "Offline"},
    }};
    // result starts as Kind::None, and it stays None when the activity is not a call and no
    // availability came back.
    PresenceReply result;
    if (activity == "inacall") {
        // A call outweighs the availability, even a missing one.
        result = {PresenceReply::Kind::Word, "OnCall"};
    } else if (availability) {
        // Set to Unknown first and overwritten only on a table match. For example, "BUSY" lowers
        // to "busy" and gives Word "Busy", while "PresenceUnknown" matches nothing and stays
        // Unknown.
        result.kind = PresenceReply::Kind::Unknown;
        const std::string lower = asciiLower(*availability);
        for (const auto& [name, word] : kWords)
            if (name == lower) result = {PresenceReply::Kind::Word, std::string(word)};
    }
    Log("TeamsApp GetPresenceFromMicrosoftGraph Exit");
    return result;
}
