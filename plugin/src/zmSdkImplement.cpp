/*
 * Handles the plug-in's requests to the client and the client's replies through one process-wide
 * instance. GetIMPresenceStatus and SetAudioCmd first run the zmAPIErrorMgr check, then send a
 * fixed JSON request through zmIPCChannel. The relay hands the replies to
 * onIMPresenceStatusResponse and onAudioResponse, which read the "result" string and the last
 * matching "data" member into a record and post it to the host. RegisterFeature sets bUseNewSdk,
 * which decides whether presence replies reach the host raw or as a record.
 */
#include "zmSdkImplement.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "PluginHost.h"
#include "UserDefaultsDomain.h"
#include "zmAPIErrorMgr.h"
#include "zmIPCChannel.h"
#include "zmOLUtils.h"

namespace {

using ordered = nlohmann::ordered_json;

// A text reads as true when, after leading white space, a sign and leading zeros, it begins
// with Y, y, T, t or a digit 1 to 9.
bool readsAsTrue(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    // An empty text, or one made only of zeros such as "000" or "-0", reads as false.
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The last integer reading of `member` among the objects of "data".
std::optional<std::int32_t> lastOfData(const nlohmann::json& reply, const char* member) {
    std::optional<std::int32_t> found;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) return found;
    for (const auto& item : *data) {
        if (!item.is_object()) continue;
        const auto v = item.find(member);
        // Later objects overwrite earlier ones, so data [{"AudioCmd":1},{"AudioCmd":3}] gives 3;
        // the int64 reading is narrowed to 32 bits.
        if (v != item.end()) found = static_cast<std::int32_t>(zmOLUtils::integerValue(&*v));
    }
    return found;
}

std::optional<zmSdkImplement::Result> resultOf(const nlohmann::json& reply) {
    const auto r = reply.find("result");
    if (r == reply.end() || !r->is_string()) return std::nullopt;
    return zmSdkImplement::readResult(r->get<std::string>());
}

nlohmann::json parseObject(const std::string& text) {
    auto parsed = MyStringUtils::toArrayOrNSDictionaryWithData(text);
    // Text that does not parse, or parses to a non-object, becomes an empty object, so the lookups
    // that follow find nothing.
    if (!parsed || !parsed->is_object()) return nlohmann::json::object();
    return *parsed;
}

}  // namespace

zmSdkImplement::zmSdkImplement() { PluginHost::log(">> -[zmSdkImplement init]: init"); }

zmSdkImplement::~zmSdkImplement() = default;

zmSdkImplement& zmSdkImplement::SharedInstance() {
    // Allocated once and never deleted, so the returned reference stays valid for the rest of the
    // process.
    static zmSdkImplement* shared = new zmSdkImplement;
    return *shared;
}

bool zmSdkImplement::RegisterFeature(std::int64_t mask) {
    // bUseNewSdk is set before the feature check: mask 4 shares no bit with 3, so it returns
    // false, leaves features_ as it was and sets bUseNewSdk to false.
    bUseNewSdk = mask == 1;
    if ((mask & GetSDKAvailableFeatures()) == 0) return false;
    features_ = mask;
    return true;
}

std::string zmSdkImplement::presenceRequest() {
    ordered request;
    request["commandId"] = 1;
    request["from"] = 1;
    request["version"] = "1.0.0";
    request["data"] = ordered::array();
    // ordered_json keeps insertion order, so the text reads
    // {"commandId":1,"from":1,"version":"1.0.0","data":[]}.
    return request.dump();
}

std::string zmSdkImplement::audioCommand(std::int32_t command) {
    ordered request;
    request["commandId"] = 2;
    request["from"] = 1;
    request["version"] = "1.0.0";
    request["data"] = ordered::array({ordered{{"AudioCmd", command}}});
    request["deviceName"] = "deviceName";
    request["usbVid"] = "usbVid";
    request["usbPid"] = "usbPid";
    return request.dump();
}

std::int32_t zmSdkImplement::GetIMPresenceStatus() {
    PluginHost::log(">> -[zmSdkImplement GetIMPresenceStatus] start");
    // A nonzero check code is returned to the caller and nothing is sent.
    if (const std::int32_t code = zmAPIErrorMgr::sharedInstance().checkZoomAppError(); code != 0) return code;
    zmIPCChannel::sendIPCMessageToZoomClient(presenceRequest());
    return 0;
}

std::int32_t zmSdkImplement::SetAudioCmd(std::int32_t command) {
    PluginHost::log(">> -[zmSdkImplement SetAudioCmd:]: cmd = " + std::to_string(command));
    if (const std::int32_t code = zmAPIErrorMgr::sharedInstance().checkZoomAppError(); code != 0) return code;
    // Audio commands go to the helper, not to the client.
    zmIPCChannel::sendIPCMessageToZzhost(audioCommand(command));
    return 0;
}

bool zmSdkImplement::SetAudioDevice(const std::optional<std::string>& name,
                                    const std::optional<std::string>& vid,
                                    const std::optional<std::string>& pid) {
    // All three values must be present; if any is missing, nothing changes and the result is
    // false.
    if (!name || !vid || !pid) return false;
    sourceType_ = name;
    usbVid_ = vid;
    usbPid_ = pid;
    UserDefaultsDomain suite(VANTLE_SHAREDATA);
    nlohmann::json list = nlohmann::json::array();
    if (const nlohmann::json* stored = suite.value(AUDIODEVICE); stored && stored->is_array()) list = *stored;
    for (const auto& entry : list) {
        if (!entry.is_string()) continue;
        const nlohmann::json device = parseObject(entry.get<std::string>());
        const auto deviceName = device.find("deviceName");
        // A device whose name is already stored is not added again, even with a different vid or
        // pid, and the stored list is left unchanged.
        if (deviceName != device.end() && deviceName->is_string() && *deviceName == *name) {
            (void)suite.synchronize();
            return true;
        }
    }
    const nlohmann::json device{{"deviceName", *sourceType_}, {"usbPid", *usbPid_}, {"usbVid", *usbVid_}};
    // Each entry is a JSON object serialized to text, so the stored value is an array of strings.
    list.push_back(*MyStringUtils::toJSONString(device));
    suite.set(AUDIODEVICE, std::move(list));
    (void)suite.synchronize();
    return true;
}

std::optional<zmSdkImplement::Result> zmSdkImplement::readResult(const std::string& result) {
    const std::size_t colon = result.find(':');
    // Exactly one colon is required: "1:ok" splits, while "ok" and "1:2:3" give nothing.
    if (colon == std::string::npos || result.find(':', colon + 1) != std::string::npos) return std::nullopt;
    const std::string first = result.substr(0, colon);
    const nlohmann::json code = first;
    // success is the inverse of readsAsTrue on the part before the colon, and code is its integer
    // reading: "0:done" gives true, 0, "done", and "3:busy" gives false, 3, "busy".
    return Result{!readsAsTrue(first), static_cast<std::int32_t>(zmOLUtils::integerValue(&code)),
                  result.substr(colon + 1)};
}

void zmSdkImplement::onIMPresenceStatusResponse(const std::string& text) {
    // Without the new mode, the client's reply text reaches the host unchanged.
    if (!bUseNewSdk) {
        zmIPCChannel::sendIPCMessageTo3rdClient(text);
        return;
    }
    const nlohmann::json reply = parseObject(text);
    const Result result = resultOf(reply).value_or(Result{});
    // The record points into the local result.text, so the post below has to happen inside this
    // call.
    VantleIMPresenceData record{result.success, result.code, result.text.c_str(),
                                lastOfData(reply, "PresenceStatus").value_or(0)};
    VantleContent content{};
    content.kind = VANTLE_CONTENT_IM_PRESENCE;
    content.presence = &record;
    PluginHost::post(NOTIFY_IPC_ZOOMSDK_TO_3RDCLIENT, content);
}

void zmSdkImplement::onAudioResponse(const std::string& text) {
    const nlohmann::json reply = parseObject(text);
    const Result result = resultOf(reply).value_or(Result{});
    std::string deviceName;
    if (const auto d = reply.find("deviceName"); d != reply.end() && d->is_string())
        deviceName = d->get<std::string>();
    VantleAudioData record{result.success,
                           result.code,
                           lastOfData(reply, "AudioCmd").value_or(0),
                           result.text.c_str(),
                           deviceName.c_str(),
                           "",
                           ""};
    VantleContent content{};
    content.kind = VANTLE_CONTENT_AUDIO;
    content.audio = &record;
    PluginHost::post(NOTIFY_ZOOMAUDIO_RESPONSE, content);
}
