/*
 * Relays bridge messages in both directions for as long as an instance lives. The constructor
 * registers three observers. Bus notifications from the client and from the helper both go to
 * onZoomClientMessageResponse, which reads the commandId from the content text and hands the
 * unchanged text to the shared zmSdkImplement. Host messages go to on3rdClientMessageResponse,
 * which either answers the host with an error reply or forwards the text to the client. The
 * destructor removes all three observers.
 */
#include "zmIPCMsgMgr.h"

#include "DistributedNotificationCenter.h"
#include "PluginHost.h"
#include "zmIPCChannel.h"
#include "zmOLUtils.h"
#include "zmSdkImplement.h"

namespace {

std::optional<std::string> contentOf(const QVariantMap& userInfo) {
    const auto it = userInfo.constFind(QString::fromLatin1(IPCMsg_CONTENT));
    // A missing key and a non-string value both count as no content, so describe prints {} and
    // commandIdOf gets nothing.
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString().toStdString();
}

std::string describe(const QVariantMap& userInfo) {
    const auto content = contentOf(userInfo);
    return content ? "{content = " + *content + "}" : "{}";
}

}  // namespace

zmIPCMsgMgr::zmIPCMsgMgr() : wire_(PluginHost::wire()) {
    PluginHost::log("-[zmIPCMsgMgr init].");
    // Clears the inherited error code before any observer is registered.
    setErrorCode(0);
    // One handler serves both bus observers, so client and helper replies are dispatched the same
    // way, by commandId.
    const auto onClient = [this](const QString&, const QVariantMap& userInfo) {
        onZoomClientMessageResponse(userInfo);
    };
    clientObservation_ = wire_->addObserver(QString::fromLatin1(NOTIFY_IPC_ZOOMCLIENT_TO_ZOOMSDK),
                                            QString::fromUtf8(kZoomusIdentify), onClient);
    hostObservation_ = PluginHost::addObserver(
        NOTIFY_IPC_3RDCLIENT_TO_ZOOMSDK, [this](const VantleContent* c) { on3rdClientMessageResponse(c); });
    helperObservation_ = wire_->addObserver(QString::fromLatin1(NOTIFY_IPC_ZZHOST_TO_ZOOMSDK),
                                            QString::fromUtf8(kZzhostIdentify), onClient);
}

zmIPCMsgMgr::~zmIPCMsgMgr() {
    PluginHost::log("-[zmIPCMsgMgr dealloc].");
    PluginHost::removeObserver(hostObservation_);
    wire_->removeObserver(clientObservation_);
    wire_->removeObserver(helperObservation_);
}

std::int64_t zmIPCMsgMgr::commandIdOf(const std::optional<std::string>& text) {
    const auto parsed = zmOLUtils::toArrayOrNSDictionaryWithData(text);
    // Arrays, scalars and text that does not parse all give 0, which the dispatcher ignores.
    if (!parsed || !parsed->is_object()) return 0;
    const auto id = parsed->find(IPCMsg_Content_CommandId);
    return id == parsed->end() ? 0 : zmOLUtils::integerValue(&*id);
}

void zmIPCMsgMgr::onZoomClientMessageResponse(const QVariantMap& userInfo) {
    PluginHost::log(">> -[zmIPCMsgMgr onZoomClientMessageResponse:]: dict = " + describe(userInfo));
    const auto text = contentOf(userInfo);
    // The text is parsed once, only for the command; it goes on exactly as received.
    switch (commandIdOf(text)) {
        case 1:
            zmSdkImplement::SharedInstance().onIMPresenceStatusResponse(*text);
            break;
        case 2:
            zmSdkImplement::SharedInstance().onAudioResponse(*text);
            break;
        default:
            break;
    }
}

void zmIPCMsgMgr::on3rdClientMessageResponse(const VantleContent* content) {
    PluginHost::log(">> -[zmIPCMsgMgr on3rdClientMessageResponse:]: dict = " + DescribeContent(content));
    const auto text = ContentText(content);
    // An error reply needs both a nonzero check and a non-empty error text; otherwise the request
    // goes to the client even though the check failed.
    if (checkZoomAppError() != 0) {
        const std::string error = to3rdClientErrorStr();
        if (!error.empty()) {
            nlohmann::json reply = nlohmann::json::object();
            if (const auto parsed = zmOLUtils::toArrayOrNSDictionaryWithData(text);
                parsed && parsed->is_object())
                reply = *parsed;
            // For example, {"commandId":1} comes back with errorCode added beside commandId; text
            // that is not a JSON object is replaced by an object holding only errorCode.
            reply["errorCode"] = error;
            zmIPCChannel::sendIPCMessageTo3rdClient(zmOLUtils::toJSONString(reply));
            return;
        }
    }
    zmIPCChannel::sendIPCMessageToZoomClient(text);
}
