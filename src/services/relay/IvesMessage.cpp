/*
 * Parses one relay status message from JSON text into optional fields, using two helpers that
 * accept a member only when it has the expected JSON type.
 */
#include "services/relay/IvesMessage.h"

#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/SystemLog.h"

namespace {

using Json = nlohmann::json;

std::optional<std::string> stringMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A single non-string element rejects the whole list, so the field holds every element or nothing;
// an empty array gives an empty list.
std::optional<std::vector<std::string>> stringListMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const Json& item : *it) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

}  // namespace

IvesMessage::IvesMessage()
    : connectionID_("10"),
      connectionName_("IVes Tovrel"),
      presenceValues_(std::vector<std::string>{"available", "busy", "away", "offline"}),
      callStatusValues_(std::vector<std::string>{"incomingCall", "onCall", "endCall"}),
      presence_("available"),
      callStatus_("") {}

IvesMessage IvesMessage::initWithJSONString(std::string_view text, SystemLog* log) {
    const Json parsed = ParseBoundedJson(text);
    // Text that does not parse, or parses to a non-object, yields the constructor's defaults
    // rather than empty fields.
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (log) log->write("Error during deserialization of IVES JSON...");
        return IvesMessage();
    }
    // The defaults do not survive here: all six fields are overwritten, so a missing or mistyped
    // member leaves its field empty.
    IvesMessage m;
    m.connectionID_ = stringMember(parsed, "connectionID");
    m.connectionName_ = stringMember(parsed, "connectionName");
    m.presenceValues_ = stringListMember(parsed, "presenceValues");
    m.callStatusValues_ = stringListMember(parsed, "callStatusValues");
    m.presence_ = stringMember(parsed, "presence");
    m.callStatus_ = stringMember(parsed, "callStatus");
    return m;
}
