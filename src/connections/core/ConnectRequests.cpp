/*
 * Turns the connection panel's buttons and the start-up reconnect checks into manager updates and
 * calls of the connections' ConnectOperations, and sets the Connect, Cancel and Reset buttons to
 * match. The operations are held as a shared_ptr behind a mutex, and each request copies it, so
 * every operation is skipped while none is set. Sfb disconnects are finished by a main-loop timer
 * that polls until the event loop has quit, and a per-connection pending flag keeps a second timer
 * from starting. The Dexa hub runs on hubThread_, which is started once and stopped at disconnect
 * or destruction.
 */
#include "connections/core/ConnectRequests.h"

#include "connections/core/ManageConnections.h"
#include "core/Alerts.h"
#include "core/DebugLog.h"

namespace {

constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
constexpr std::string_view kAlertTitle = "Signalcast";

// Every line written here carries the "ManageConnections " prefix.
void log(const std::string& line) { sharedDebugLog().WriteToLogFile("ManageConnections " + line); }

// Logs only the lengths of the sign-in texts, never their content: {"password", "abc"} gives "
// password length 3".
std::string lengths(std::initializer_list<std::pair<const char*, const std::string*>> values) {
    std::string text;
    for (const auto& [kind, value] : values)
        text += std::string(" ") + kind + " length " + std::to_string(value->size());
    return text;
}

}  // namespace

// An empty localize falls back to KeyAsText.
ConnectRequests::ConnectRequests(ManageConnections& manager, MainLoop& loop, Alerts& alerts,
                                 Localize localize, Clock* hubClock)
    : manager_(manager),
      loop_(loop),
      alerts_(alerts),
      localize_(localize ? std::move(localize) : KeyAsText),
      hubThread_(hubClock) {}

// Stops a waiting Sfb check, so checkSfbEventLoop cannot fire on a destroyed object, and stops a
// hub thread that was started.
ConnectRequests::~ConnectRequests() {
    if (sfbCheckTimer_ != 0) loop_.stopTimer(sfbCheckTimer_);
    if (hubThread_.started()) DisconnectDexaServer();
}

void ConnectRequests::setOperations(std::shared_ptr<ConnectOperations> operations) {
    std::lock_guard lock(operationsMutex_);
    operations_ = std::move(operations);
}

// Hands out a copy of the pointer, so a caller keeps the operations alive even if setOperations
// replaces them meanwhile.
std::shared_ptr<ConnectOperations> ConnectRequests::operations() const {
    std::lock_guard lock(operationsMutex_);
    return operations_;
}

// With no buttons attached, the three setters do nothing.
void ConnectRequests::setConnect(bool on) {
    if (buttons_) buttons_->setConnectEnabled(on);
}
void ConnectRequests::setCancel(bool on) {
    if (buttons_) buttons_->setCancelEnabled(on);
}
void ConnectRequests::setReset(bool on) {
    if (buttons_) buttons_->setResetEnabled(on);
}

void ConnectRequests::validationAlert() { alerts_.display(kAlertTitle, localize_(kValidationKey)); }

// A connection counts as selected only when the manager's word is exactly "Yes".
bool ConnectRequests::isSelected(ConnectionId id) const { return manager_.selectedWord(id) == kYes; }

// The typed values are stored before validation, so they are kept even when the validation alert
// stops the connect. A missing row does nothing.
void ConnectRequests::buttonConnect_Clicked(std::optional<ConnectionId> row, const SignInTexts& texts) {
    if (!row) return;
    auto ops = operations();
    switch (*row) {
        case ConnectionId::Sfb: {
            manager_.SetSfbSignInValues(texts.userName, texts.password);
            log("Connect Sfb" + lengths({{"address", &texts.userName}, {"password", &texts.password}}));
            // An empty field shows the validation alert and leaves the buttons as they are.
            if (texts.userName.empty() || texts.password.empty()) {
                validationAlert();
                return;
            }
            // When the sign-in record cannot be made, only a log line is written; no alert is
            // shown and the buttons are left as they are.
            if (!manager_.SetSfbCredentials(texts.userName, texts.password)) {
                log("Connect Sfb: the sign-in record could not be made");
                return;
            }
            manager_.SaveConnectionsSettings();
            setConnect(false);
            // Saved after the record on purpose: the word reaches the store at the next save.
            manager_.SetTriedLastTime(ConnectionId::Sfb, kYes);
            if (ops) {
                // Automatic mode is turned off first, so this user-started attempt shows its
                // alerts.
                ops->setAutomaticConnection(ConnectionId::Sfb, false);
                ops->connectToServer(ConnectionId::Sfb);
            }
            return;
        }
        // Cancel is turned on before the connect, and the settings are saved after it; Cjab has no
        // automatic mode to switch off.
        case ConnectionId::Cjab: {
            manager_.SetCjabSignInValues(texts.domain, texts.userName, texts.password, texts.httpBindingUrl);
            log("Connect Cjab" + lengths({{"domain", &texts.domain},
                                          {"user name", &texts.userName},
                                          {"password", &texts.password},
                                          {"binding url", &texts.httpBindingUrl}}));
            if (texts.domain.empty() || texts.userName.empty() || texts.password.empty() ||
                texts.httpBindingUrl.empty()) {
                validationAlert();
                return;
            }
            if (!manager_.SetCjabCredentials(texts.domain, texts.userName, texts.password,
                                             texts.httpBindingUrl)) {
                log("Connect Cjab: the sign-in record could not be made");
                return;
            }
            setConnect(false);
            setCancel(true);
            manager_.SetTriedLastTime(ConnectionId::Cjab, kYes);
            if (ops) ops->connectToServer(ConnectionId::Cjab);
            manager_.SaveConnectionsSettings();
            return;
        }
        // Teams takes no typed values; Reset stays off while the attempt runs.
        case ConnectionId::Teams:
            setConnect(false);
            setReset(false);
            setCancel(true);
            manager_.SetTriedLastTime(ConnectionId::Teams, kYes);
            if (ops) {
                ops->setAutomaticConnection(ConnectionId::Teams, false);
                ops->connectToServer(ConnectionId::Teams);
            }
            manager_.SaveConnectionsSettings();
            return;
        default:
            return;
    }
}

void ConnectRequests::buttonCancelConnect_Clicked(std::optional<ConnectionId> row) {
    if (!row) return;
    auto ops = operations();
    switch (*row) {
        case ConnectionId::Sfb:
            if (ops) ops->setAutomaticConnection(ConnectionId::Sfb, false);
            // For Sfb and Teams, automatic mode is turned off before the disconnect; Cjab goes
            // straight to DisconnectCjab.
            DisconnectSfb();
            return;
        case ConnectionId::Teams:
            if (ops) ops->setAutomaticConnection(ConnectionId::Teams, false);
            DisconnectTeams();
            return;
        case ConnectionId::Cjab:
            DisconnectCjab();
            return;
        default:
            return;
    }
}

void ConnectRequests::buttonReset_Clicked() {
    if (auto ops = operations()) ops->resetTeamsSession();
}

void ConnectRequests::ConnectToSfbServerIfRequired() {
    // Nobody may be watching at start: a failed reconnect stays silent.
    if (auto ops = operations()) ops->setAutomaticConnection(ConnectionId::Sfb, true);
    // Reconnects only a connection that is enabled and whose last request was a connect ("Yes").
    if (manager_.IsEnabled(ConnectionId::Sfb) && manager_.triedLastTime(ConnectionId::Sfb) == kYes)
        ConnectToSfbServer();
}

void ConnectRequests::ConnectToTeamsServerIfRequired() {
    if (auto ops = operations()) ops->setAutomaticConnection(ConnectionId::Teams, true);
    if (manager_.IsEnabled(ConnectionId::Teams) && manager_.triedLastTime(ConnectionId::Teams) == kYes)
        ConnectToTeamsServer();
}

// No automatic mode is set here, unlike Sfb and Teams.
void ConnectRequests::ConnectToCjabServerIfRequired() {
    if (manager_.IsEnabled(ConnectionId::Cjab) && manager_.triedLastTime(ConnectionId::Cjab) == kYes)
        ConnectToCjabServer();
}

// Unlike the button, empty stored values or a failed record end this silently, without an alert.
void ConnectRequests::ConnectToSfbServer() {
    const std::string user = manager_.sfbUserName();
    const std::string password = manager_.sfbPassword();
    if (user.empty() || password.empty()) return;
    if (!manager_.SetSfbCredentials(user, password)) return;
    manager_.SaveConnectionsSettings();
    if (auto ops = operations()) ops->connectToServer(ConnectionId::Sfb);
}

void ConnectRequests::ConnectToTeamsServer() {
    if (auto ops = operations()) ops->connectToServer(ConnectionId::Teams);
}

// Reads the four stored values; when any of them is empty, or the record fails, nothing is done
// and the buttons stay as they are.
void ConnectRequests::ConnectToCjabServer() {
    const std::string domain = manager_.cjabDomain();
    const std::string user = manager_.cjabUserName();
    const std::string password = manager_.cjabPassword();
    const std::string url = manager_.cjabHttpBindingUrl();
    if (domain.empty() || user.empty() || password.empty() || url.empty()) return;
    if (!manager_.SetCjabCredentials(domain, user, password, url)) return;
    manager_.SaveConnectionsSettings();
    setConnect(false);
    setCancel(true);
    if (auto ops = operations()) ops->connectToServer(ConnectionId::Cjab);
}

void ConnectRequests::DisconnectSfb() {
    if (auto ops = operations()) ops->disconnectFromServer(ConnectionId::Sfb);
    // The request stands from now on: a save or a monitor tick meanwhile must not reconnect.
    manager_.SetTriedLastTime(ConnectionId::Sfb, kNo);
    // Both buttons stay off until finishSfbDisconnect decides Connect from the selection.
    setConnect(false);
    setCancel(false);
    // exchange returns the earlier value, so a second call made while the check is waiting starts
    // no second timer.
    if (pending_[connectionIndex(ConnectionId::Sfb)].exchange(true)) return;  // already waiting
    // checkSfbEventLoop starts the timer again on each pass until the event loop has quit.
    sfbCheckTimer_ = loop_.startTimer(kEventLoopCheckInterval, false, [this] { checkSfbEventLoop(); });
}

void ConnectRequests::checkSfbEventLoop() {
    // Cleared first, so the field only ever names a timer still waiting, which is the only one the
    // destructor stops.
    sfbCheckTimer_ = 0;
    auto ops = operations();
    // Having no operations counts as the loop having ended.
    if (!ops || ops->eventChannelLoopWasQuit()) {
        finishSfbDisconnect();
        return;
    }
    sfbCheckTimer_ = loop_.startTimer(kEventLoopCheckInterval, false, [this] { checkSfbEventLoop(); });
}

// Connect comes back on only for a selected row; clearing the pending flag lets a later
// DisconnectSfb start a new check.
void ConnectRequests::finishSfbDisconnect() {
    const bool selected = isSelected(ConnectionId::Sfb);
    setConnect(selected);
    setCancel(false);
    manager_.SetConnectedNow(ConnectionId::Sfb, false);
    manager_.SetTriedLastTime(ConnectionId::Sfb, kNo);
    pending_[connectionIndex(ConnectionId::Sfb)] = false;
}

// Unlike Sfb, Teams finishes at once: the button changes go through onMain, and the token timer is
// stopped through the main loop's runSync before the flags are cleared.
void ConnectRequests::DisconnectTeams() {
    auto ops = operations();
    if (ops) ops->disconnectFromServer(ConnectionId::Teams);
    const bool selected = isSelected(ConnectionId::Teams);
    onMain([this, selected] {
        setConnect(selected);
        setReset(selected);
        setCancel(false);
    });
    loop_.runSync([this] {
        if (stopTokenTimer_) stopTokenTimer_();
    });
    manager_.SetConnectedNow(ConnectionId::Teams, false);
    manager_.SetTriedLastTime(ConnectionId::Teams, kNo);
}

// Cjab also finishes at once, with no polling; CjabApp itself shows "Offline" and drops any late
// page reports.
void ConnectRequests::DisconnectCjab() {
    if (auto ops = operations()) ops->disconnectFromServer(ConnectionId::Cjab);
    const bool selected = isSelected(ConnectionId::Cjab);
    setConnect(selected);
    setCancel(false);
    manager_.SetConnectedNow(ConnectionId::Cjab, false);
    manager_.SetTriedLastTime(ConnectionId::Cjab, kNo);
}

// Rows other than these four are ignored.
void ConnectRequests::Disconnect(ConnectionId id) {
    switch (id) {
        case ConnectionId::Sfb:
            DisconnectSfb();
            return;
        case ConnectionId::Teams:
            DisconnectTeams();
            return;
        case ConnectionId::Cjab:
            DisconnectCjab();
            return;
        case ConnectionId::IVES:
            DisconnectIVES();
            return;
        default:
            return;
    }
}

bool ConnectRequests::isDisconnectPending(ConnectionId id) const { return pending_[connectionIndex(id)]; }

void ConnectRequests::enableIVESAccess() {
    if (auto ops = operations()) ops->enableIVESAccess();
}

void ConnectRequests::ConnectToDexaServerAndListen() {
    // The hub thread starts once; a later call finds it started and does nothing.
    if (manager_.IsEnabled(ConnectionId::Dexa)) (void)hubThread_.start(operations());
}

// The temporary shared_ptr from operations() lives until the end of the full expression, so the
// raw pointer stays valid for the whole of stop().
void ConnectRequests::DisconnectDexaServer() { (void)hubThread_.stop(operations().get()); }
