/*
 * Holds the Connections window's state without widgets: the row highlights, the selected row and
 * connection, and the details pane. Click handlers record checks in ManageConnections, send
 * connect and cancel requests through ConnectRequests and hand OK to ConnectionSelection. Every
 * handler that alters what is shown, except Reset, ends in changed(), which runs the widget's
 * callback. For its whole lifetime the object is registered with ConnectRequests as the
 * PaneButtons target, so Connect, Cancel and Reset can be switched from there. Opening goes
 * through OpenFromMenu or SelectFirstRow, which highlight row 0 so that its first click records
 * the check.
 */
#include "connections/window/ConnectionsWindowLogic.h"

#include "connections/core/ManageConnections.h"
#include "connections/window/ConnectionSelection.h"

namespace {

constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";

// Gives a field's index in the pane's per-field arrays; the four enum values are 0 to 3, matching
// kSignInFieldCount.
std::size_t at(SignInField f) { return static_cast<std::size_t>(f); }

struct PaneText {
    ConnectionId id;
    const char* title;
    const char* messageKey;
};
// Gives the title and description key shown when a connection's row is selected; a connection
// missing here would leave both empty.
constexpr PaneText kPaneTexts[] = {
    {ConnectionId::Sfb, "Skype for Business", "manageconnections-skypeForBusiness-description"},
    {ConnectionId::Cjab, "Cisco Jabber", "manageconnections-ciscoJabber-description"},
    {ConnectionId::IVES, "SRV Canada VRS", "manageconnections-srvcanada-description"},
    {ConnectionId::Teams, "Microsoft Teams", "manageconnections-microsoftteams-description"},
    {ConnectionId::Dexa, "Tessaro Hub", "manageconnections-tessaro-description"},
    {ConnectionId::Zoom, "Zoom", "manageconnections-zoom-description"},
    {ConnectionId::Manual, "Manual", "manageconnections-manual-description"},
};

struct FieldHelp {
    SignInField field;
    ConnectionId row;
    const char* title;
    const char* messageKey;
};
// Gives the help shown for a sign-in field, keyed by field and connection; only Sfb and Cjab have
// entries, so a click for any other connection changes nothing.
constexpr FieldHelp kFieldHelp[] = {
    {SignInField::Domain, ConnectionId::Cjab, "Domain", "manageconnections-ciscoJabber-domain-validation"},
    {SignInField::Username, ConnectionId::Sfb, "SFB Sign-in Id",
     "manageconnections-skypeForBusiness-userName-validation"},
    {SignInField::Username, ConnectionId::Cjab, "Username",
     "manageconnections-ciscoJabber-userName-validation"},
    {SignInField::Password, ConnectionId::Sfb, "Password",
     "manageconnections-skypeForBusiness-password-validation"},
    {SignInField::Password, ConnectionId::Cjab, "Password",
     "manageconnections-ciscoJabber-password-validation"},
    {SignInField::HttpBindingUrl, ConnectionId::Cjab, "Http Binding Url",
     "manageconnections-ciscoJabber-bindingurl-validation"},
};

}  // namespace

ConnectionsWindowLogic::ConnectionsWindowLogic(ManageConnections& manager, ConnectRequests& requests,
                                               ConnectionSelection& selection, Localize localize)
    : manager_(manager),
      requests_(requests),
      selection_(selection),
      localize_(localize ? std::move(localize) : KeyAsText) {
    // Registers as the PaneButtons target so that ConnectRequests can enable or disable the
    // buttons.
    requests_.setButtons(this);
}

// Returns the pane descriptions first, then the field help: seven plus six, thirteen keys in table
// order.
std::vector<std::string_view> ConnectionsWindowLogic::messageKeys() {
    std::vector<std::string_view> keys;
    for (const PaneText& p : kPaneTexts) keys.emplace_back(p.messageKey);
    for (const FieldHelp& h : kFieldHelp) keys.emplace_back(h.messageKey);
    return keys;
}

// Unregisters so that ConnectRequests holds no pointer to this object once it is destroyed.
ConnectionsWindowLogic::~ConnectionsWindowLogic() { requests_.setButtons(nullptr); }

void ConnectionsWindowLogic::changed() {
    if (onChanged_) onChanged_();
}

int ConnectionsWindowLogic::nNumberOfConnections() const { return manager_.nNumberOfConnections(); }

std::optional<ConnectionId> ConnectionsWindowLogic::rowConnection(int row) const {
    return manager_.connectionOnRow(row);
}

std::string ConnectionsWindowLogic::rowTitle(int row) const {
    const auto id = rowConnection(row);
    return id ? selection_.displayName(*id) : std::string();
}

bool ConnectionsWindowLogic::isRowChecked(int row) const { return manager_.IsRowChecked(row); }

bool ConnectionsWindowLogic::isRowHighlighted(int row) const {
    // The bounds check keeps the index inside highlighted_, whose size is kConnectionCount.
    return row >= 0 && row < nNumberOfConnections() && highlighted_[static_cast<std::size_t>(row)];
}

std::string ConnectionsWindowLogic::selectedConnectionName() const {
    return selectedConnection_ ? selection_.displayName(*selectedConnection_) : std::string();
}

void ConnectionsWindowLogic::onCheckBoxConnectionClicked(int row, bool checkedNow) {
    if (row < 0 || row >= nNumberOfConnections()) return;
    selectedRow_ = row;
    selectedConnection_ = rowConnection(row);
    // Only a click on the row already highlighted changes the check; e.g. clicking row 2 while row
    // 0 is highlighted just moves the highlight, and a second click on row 2 records checkedNow.
    if (highlighted_[static_cast<std::size_t>(row)]) {
        manager_.SetRowChecked(row, checkedNow);
        ConnectionListItem_Checked(selectedConnection_, checkedNow);
    }
    // Otherwise the click only selects the row: the check stays as it was.
    ConnectionListItem_Selected(selectedConnection_, manager_.IsRowChecked(row));
    // Leaves exactly one row highlighted, the one just clicked.
    highlighted_.fill(false);
    highlighted_[static_cast<std::size_t>(row)] = true;
    changed();
}

void ConnectionsWindowLogic::SelectFirstRow() {
    // Highlighting row 0 first sends the click down the recording path, so row 0's current check
    // is written back as its selected word; if that row is unchecked and holds a connected Sfb,
    // Teams, Cjab or IVES, this disconnects it.
    highlighted_[0] = true;
    onCheckBoxConnectionClicked(0, isRowChecked(0));
}

void ConnectionsWindowLogic::OpenFromMenu() {
    // The checks are rebuilt from the selected words first, because closing the window restores
    // the words but not the row checks.
    selection_.UpdateApplicationConnectionCheckStates();
    SelectFirstRow();
}

void ConnectionsWindowLogic::ConnectionListItem_Checked(std::optional<ConnectionId> id, bool checked) {
    if (!id) return;
    manager_.SetSelectedWord(*id, checked ? kYes : kNo);
    if (checked) return;
    // Only the four connections that sign in or link are disconnected when unchecked, and only
    // while connected; checking a row never connects anything here.
    switch (*id) {
        case ConnectionId::Sfb:
        case ConnectionId::Teams:
        case ConnectionId::Cjab:
        case ConnectionId::IVES:
            if (manager_.IsConnectedNow(*id)) requests_.Disconnect(*id);
            return;
        default:
            return;
    }
}

void ConnectionsWindowLogic::ConnectionListItem_Selected(std::optional<ConnectionId> id, bool checked) {
    // A fresh pane clears every shown flag and the title and message, and resets every enabled
    // flag to true; the user-name label and the typed field texts are carried over across row
    // changes.
    ConnectionsPane pane;
    pane.usernameLabel = pane_.usernameLabel;
    pane.fieldText = pane_.fieldText;
    pane_ = std::move(pane);
    if (!id) return;

    manager_.SetSelectedWord(*id, checked ? kYes : kNo);
    const bool selected = checked;
    pane_.enabledText = checked ? kYes : kNo;
    // The search is linear; with no match, the title and message stay empty.
    for (const PaneText& t : kPaneTexts) {
        if (t.id != *id) continue;
        pane_.title = t.title;
        pane_.message = localize_(t.messageKey);
    }
    auto show = [this](SignInField f, std::string text) {
        pane_.fieldShown[at(f)] = true;
        pane_.fieldText[at(f)] = std::move(text);
    };
    switch (*id) {
        case ConnectionId::Sfb:
            show(SignInField::Username, manager_.sfbUserName());
            show(SignInField::Password, manager_.sfbPassword());
            // Sfb's user-name row uses the second label; Cjab's below uses the plain first one.
            pane_.usernameLabel = std::string(ConnectionsPane::kUsernameLabels[1]);
            pane_.connectShown = pane_.cancelShown = true;
            break;
        case ConnectionId::Cjab:
            show(SignInField::Domain, manager_.cjabDomain());
            show(SignInField::Username, manager_.cjabUserName());
            show(SignInField::Password, manager_.cjabPassword());
            show(SignInField::HttpBindingUrl, manager_.cjabHttpBindingUrl());
            pane_.usernameLabel = std::string(ConnectionsPane::kUsernameLabels[0]);
            pane_.connectShown = pane_.cancelShown = true;
            break;
        case ConnectionId::Teams:
            pane_.connectShown = pane_.cancelShown = pane_.resetShown = true;
            break;
        // The other connections get no sign-in fields or buttons: the pane keeps only the Enabled
        // text, title and message, and the button flags stay at their defaults.
        default:
            return;
    }
    setButtonsForConnection(*id, selected);
}

void ConnectionsWindowLogic::setButtonsForConnection(ConnectionId id, bool selected) {
    const bool teams = id == ConnectionId::Teams;
    // An unchecked connection gets every button and field disabled; only Cjab shows the binding
    // URL field, so only Cjab disables it.
    if (!selected) {
        pane_.connectEnabled = pane_.cancelEnabled = false;
        if (teams) pane_.resetEnabled = false;
        pane_.enabledFieldEnabled = false;
        if (!teams) {
            pane_.fieldEnabled[at(SignInField::Domain)] = false;
            pane_.fieldEnabled[at(SignInField::Username)] = false;
            pane_.fieldEnabled[at(SignInField::Password)] = false;
            if (id == ConnectionId::Cjab) pane_.fieldEnabled[at(SignInField::HttpBindingUrl)] = false;
        }
        return;
    }
    // While a disconnect is pending, the sign-in fields stay enabled from the fresh pane; only the
    // buttons are locked.
    if (requests_.isDisconnectPending(id)) {
        // Until the connection has stopped, neither Connect nor Cancel may start another request.
        pane_.connectEnabled = pane_.cancelEnabled = false;
        if (teams) pane_.resetEnabled = false;
        return;
    }
    // For example, a checked, connected Sfb gets Connect off and Cancel on; a checked, unconnected
    // Teams gets Connect and Reset on and Cancel off.
    const bool connected = manager_.IsConnectedNow(id);
    pane_.connectEnabled = !connected;
    pane_.cancelEnabled = connected;
    if (teams) pane_.resetEnabled = !connected;
}

void ConnectionsWindowLogic::setFieldText(SignInField field, std::string text) {
    pane_.fieldText[at(field)] = std::move(text);
}

void ConnectionsWindowLogic::textFieldClicked(SignInField field) {
    if (!selectedConnection_) return;
    for (const FieldHelp& h : kFieldHelp) {
        if (h.field != field || h.row != *selectedConnection_) continue;
        pane_.title = h.title;
        pane_.message = localize_(h.messageKey);
        changed();
        return;
    }
}

void ConnectionsWindowLogic::buttonConnect_Clicked() {
    // All four texts are sent whatever the connection, and hidden fields still hold what was last
    // typed for another row, since the texts survive row changes.
    SignInTexts texts{pane_.fieldText[at(SignInField::Domain)], pane_.fieldText[at(SignInField::Username)],
                      pane_.fieldText[at(SignInField::Password)],
                      pane_.fieldText[at(SignInField::HttpBindingUrl)]};
    requests_.buttonConnect_Clicked(selectedConnection_, texts);
    changed();
}

void ConnectionsWindowLogic::buttonCancelConnect_Clicked() {
    requests_.buttonCancelConnect_Clicked(selectedConnection_);
    changed();
}

void ConnectionsWindowLogic::buttonReset_Clicked() { requests_.buttonReset_Clicked(); }

void ConnectionsWindowLogic::buttonOk_Clicked() {
    selection_.ApplyConfiguredConnectionSettings();
    changed();
}

// Restores each selected word from the temp copy taken on the last apply, then saves; the row
// checks stay as they are until OpenFromMenu rebuilds them.
bool ConnectionsWindowLogic::windowShouldClose() {
    for (const ConnectionInfo& c : kConnections)
        manager_.SetSelectedWord(c.id, manager_.selectedTempWord(c.id));
    manager_.SaveConnectionsSettings();
    return true;
}

// These setters are reached through the PaneButtons registration with ConnectRequests, and each
// change triggers a redraw.
void ConnectionsWindowLogic::setConnectEnabled(bool enabled) {
    pane_.connectEnabled = enabled;
    changed();
}
void ConnectionsWindowLogic::setCancelEnabled(bool enabled) {
    pane_.cancelEnabled = enabled;
    changed();
}
void ConnectionsWindowLogic::setResetEnabled(bool enabled) {
    pane_.resetEnabled = enabled;
    changed();
}
