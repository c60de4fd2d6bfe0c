/*
 * Runs the relay link for the IVES connection. It reads a protocol identifier from a preference
 * file, and on each enable it makes a fresh client for that identifier, stopping the old client
 * first. Client callbacks are acted on only if they come from the current client. Each received
 * JSON message replaces the stored latest message, which is then mapped onto the IVES user status.
 * mutex_ guards the identifier, the client and the latest message, because callbacks and page
 * actions can reach them from different threads.
 */
#include "connections/relay/IVESRelayService.h"

#include <algorithm>
#include <cctype>

#include "connections/core/ManageConnections.h"
#include "connections/relay/IVESApp.h"
#include "core/LogExcerpt.h"
#include "core/SystemLog.h"
#include "services/relay/IvesPreference.h"

namespace {

// The cast to unsigned char keeps bytes above 127 out of tolower's negative range. For example,
// "IncomingCall" becomes "incomingcall".
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

IVESRelayService::IVESRelayService(IVESApp& ives, ManageConnections& manager, SystemLog& log,
                                   std::filesystem::path preferenceFile, ClientFactory makeClient)
    : ives_(ives),
      manager_(manager),
      log_(log),
      preferenceFile_(std::move(preferenceFile)),
      makeClient_(std::move(makeClient)) {}

// The client is taken out under the lock and stopped after the lock is released. Any callback that
// stop triggers takes the same mutex in isCurrent.
IVESRelayService::~IVESRelayService() {
    std::unique_ptr<RelayLinkClient> client;
    {
        std::lock_guard lock(mutex_);
        client = std::move(client_);
    }
    if (client) client->stop();
}

// On a read failure the identifier keeps its previous value. A missing file is skipped without a
// log line, and only an existing but unusable file is logged. A preference without a protocol id
// logs an empty id and clears identifier_.
void IVESRelayService::enableIVESAccess() {
    std::string why;
    const std::optional<IvesPreference> preference = ReadIvesPreference(preferenceFile_, &why);
    if (!preference) {
        std::error_code ec;
        if (std::filesystem::exists(preferenceFile_, ec))
            log_.write("The relay preference file is not used: " + why);
        return;
    }
    log_.write(preference->logExcerpt);
    log_.write("Got the Protocol Id " + preference->protocolId.value_or("") + " - ");
    std::lock_guard lock(mutex_);
    identifier_ = preference->protocolId;
}

std::optional<std::string> IVESRelayService::iVESProtocolIdentifier() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

// The pointer stays valid only until the next beforeEnable or the destructor replaces client_.
RelayLinkClient* IVESRelayService::clientStub() const {
    std::lock_guard lock(mutex_);
    return client_.get();
}

void IVESRelayService::beforeEnable() {
    // The identifier first, so the new client is made for the current one.
    enableIVESAccess();
    std::unique_ptr<RelayLinkClient> old;
    std::optional<std::string> identifier;
    {
        std::lock_guard lock(mutex_);
        old = std::move(client_);
        identifier = identifier_;
    }
    // Two live clients would both deliver to this connection.
    if (old) old->stop();
    old.reset();
    std::unique_ptr<RelayLinkClient> client = makeClient_ ? makeClient_(identifier) : nullptr;
    if (client) client->setDelegate(this);
    RelayLinkClient* started = client.get();
    {
        std::lock_guard lock(mutex_);
        client_ = std::move(client);
    }
    // This line is logged both when no client was made (no factory, or the factory returned null)
    // and when start returned false.
    if (!started || !started->start())
        log_.write("the client stub had already been started before... Carry on");
}

// The stopped client stays in client_, so its late callbacks still pass isCurrent until the next
// beforeEnable replaces it.
void IVESRelayService::beforeDisable() {
    RelayLinkClient* client = clientStub();
    if (client) client->stop();
}

void IVESRelayService::onActivityRowSelected(int /*row*/) { SetIVESStatusBasedOnDataReceived(); }

// Compares by address, so callbacks from a client already replaced or destroyed are dropped.
bool IVESRelayService::isCurrent(const RelayLinkClient& client) const {
    std::lock_guard lock(mutex_);
    return client_.get() == &client;
}

void IVESRelayService::clientDidConnectToServer(RelayLinkClient& client, const std::string& /*server*/) {
    if (!isCurrent(client)) return;
    log_.write("IVES Server connected to us!");
    manager_.setBiVESConnectedNow(true);
}

void IVESRelayService::clientDidDisconnectFromServer(RelayLinkClient& client, const std::string& /*server*/,
                                                     const std::string& /*error*/) {
    if (!isCurrent(client)) return;
    log_.write("IVES Server has quit. Time to close our connections and clean up.");
    // The last status stays shown: the other connections go on seeing it.
    manager_.setBiVESConnectedNow(false);
}

void IVESRelayService::clientDidReceiveData(RelayLinkClient& client, const std::string& text,
                                            const std::string& /*server*/) {
    if (!isCurrent(client)) return;
    // The relay client is another program: only the length and a short escaped prefix, once.
    log_.write("JSON Got from IVES Server: " + LogExcerpt(text));
    // A message that fails to parse still replaces the stored one, which then drives the status
    // below.
    IvesMessage message = IvesMessage::initWithJSONString(text, &log_);
    {
        std::lock_guard lock(mutex_);
        ivesObject_ = std::move(message);
    }
    SetIVESStatusBasedOnDataReceived();
}

void IVESRelayService::SetIVESStatusBasedOnDataReceived() {
    std::optional<IvesMessage> message;
    {
        std::lock_guard lock(mutex_);
        message = ivesObject_;
    }
    // Nothing has been received yet, so a row selection before the first message changes nothing.
    if (!message) return;
    const std::string callStatus = lower(message->callStatus().value_or(""));
    // For example, callStatus "OnCall" lowercases to "oncall" and sets the user status to
    // "OnCall". The presence is then not consulted at all.
    if (callStatus == "incomingcall" || callStatus == "oncall") {
        ives_.SetivesUserStatus(callStatus == "incomingcall" ? "IncomingCall" : "OnCall");
        ives_.SetIVESStatus();
        return;
    }
    // An ended call, or none: the presence decides; a word we do not know keeps the status.
    const std::string presence = lower(message->presence().value_or(""));
    // For example, presence "Away" becomes "away" and sets "Away". A word outside this table, such
    // as "dnd", sets nothing, and SetIVESStatus republishes the previous user status.
    static constexpr std::pair<std::string_view, std::string_view> kPresence[] = {
        {"available", "Online"}, {"busy", "Busy"}, {"away", "Away"}, {"offline", "Offline"}};
    for (const auto& [word, status] : kPresence)
        if (presence == word) ives_.SetivesUserStatus(std::string(status));
    ives_.SetIVESStatus();
}
