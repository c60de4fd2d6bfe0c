/*
 * Holds the connection settings' state: per connection, the selected and temporary words, the
 * tried-last-time words, the enabled flags and rows, the row-to-connection list with its checks,
 * and the Sfb and Cjab sign-in values. Initialize reads all of it from the settings and moves old
 * encrypted sign-in records into the secret store. SaveConnectionsSettings writes the words, flags
 * and rows back in one store call under mutexSaveSettings. mutex_ guards the words, the row list,
 * the checks and the sign-in values, and is released before secret store calls and settings
 * writes.
 */
#include "connections/core/ManageConnections.h"

#include <vector>

#include "connections/core/CredentialRecord.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/ProcessWide.h"
#include "core/SecretStore.h"
#include "core/SettingsReaders.h"
#include "core/SharedLocks.h"

namespace {

constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
// Field counts of the two records, in the order Initialize unpacks them. Sfb has user name and
// password; Cjab has domain, user name, password and HTTP binding URL.
constexpr std::size_t kSfbParts = 2;
constexpr std::size_t kCjabParts = 4;

std::string yesNo(bool on) { return on ? kYes : kNo; }

// Never a value: only what happened.
void log(const std::string& line) { sharedDebugLog().WriteToLogFile("ManageConnections " + line); }

// The save order of each family of keys.
constexpr ConnectionId kSelectedSaveOrder[] = {ConnectionId::Sfb,   ConnectionId::Teams, ConnectionId::Cjab,
                                               ConnectionId::IVES,  ConnectionId::Dexa,  ConnectionId::Zoom,
                                               ConnectionId::Manual};
// SaveConnectionsSettings dereferences the tried-last-time key of each connection listed here, so
// each one must have such a key.
constexpr ConnectionId kTriedOrder[] = {ConnectionId::Sfb, ConnectionId::Teams, ConnectionId::Cjab,
                                        ConnectionId::IVES};
// Enabled flags and rows are saved in this order, which puts Zoom before Dexa, unlike the selected
// words.
constexpr ConnectionId kEnabledSaveOrder[] = {ConnectionId::Sfb,   ConnectionId::Teams, ConnectionId::Cjab,
                                              ConnectionId::IVES,  ConnectionId::Zoom,  ConnectionId::Dexa,
                                              ConnectionId::Manual};

}  // namespace

// Defaults until Initialize: every word is "No", and a tried word exists only for connections with
// a tried key. Each connection sits on its default row, and rowConnection_ is filled from those
// rows, so they must be distinct and below kNumberOfConnections.
ManageConnections::ManageConnections(ConfigurationSettings& settings) : settings_(settings) {
    for (const ConnectionInfo& c : kConnections) {
        selected_[connectionIndex(c.id)] = kNo;
        selectedTemp_[connectionIndex(c.id)] = kNo;
        if (c.triedLastTimeKey) tried_[connectionIndex(c.id)] = kNo;
        rows_[connectionIndex(c.id)] = c.defaultRow;
        rowConnection_[static_cast<std::size_t>(c.defaultRow)] = c.id;
    }
}

// Settings without a CredentialKey read old records with the built-in default key.
std::string ManageConnections::credentialKey() const {
    return settings_.ReadSettings_CredentialKey().value_or(std::string(CredentialRecord::kDefaultKey));
}

void ManageConnections::Initialize() {
    for (const ConnectionInfo& c : kConnections) {
        const std::size_t i = connectionIndex(c.id);
        enabled_[i] = SettingsReaders::isYes(settings_.read(c.enabledKey));
        rows_[i] = SettingsReaders::listPosition(settings_.read(c.indexKey));
        connectedNow_[i] = false;
    }
    iVESDisconnectIssued_ = false;
    appliedOnce_ = SettingsReaders::isYes(settings_.ReadSettings_ConnectionSettingsAppliedAtleastOnce());

    // Sign-in values load before mutex_ is taken, because loading talks to the secret store and
    // may rewrite the settings file. Sfb loads before Cjab, and the names of records still left in
    // the settings are gathered for one notice.
    SignIn signIn;
    std::vector<std::string> recordsLeft;
    signIn.sfbSaved = loadSignIn(ConnectionId::Sfb, kSfbParts, recordsLeft);
    signIn.cjabSaved = loadSignIn(ConnectionId::Cjab, kCjabParts, recordsLeft);
    if (!recordsLeft.empty() && oldRecordNotice_) oldRecordNotice_(recordsLeft, settings_.file());
    // A loaded record holds exactly kSfbParts or kCjabParts values, so these indexes stay in
    // range.
    if (const auto& v = signIn.sfbSaved) {
        signIn.sfbUserName = (*v)[0];
        signIn.sfbPassword = (*v)[1];
    }
    if (const auto& v = signIn.cjabSaved) {
        signIn.cjabDomain = (*v)[0];
        signIn.cjabUserName = (*v)[1];
        signIn.cjabPassword = (*v)[2];
        signIn.cjabHttpBindingUrl = (*v)[3];
    }

    {
        std::lock_guard lock(mutex_);
        for (const ConnectionInfo& c : kConnections) {
            const std::size_t i = connectionIndex(c.id);
            selected_[i] = settings_.read(c.selectedKey);
            selectedTemp_[i] = selected_[i];
            // For a connection with a tried key, a missing setting now leaves no word, replacing
            // the constructor's "No".
            tried_[i] = c.triedLastTimeKey ? settings_.read(*c.triedLastTimeKey) : std::nullopt;
        }
        signIn_ = std::move(signIn);
    }
    // The row list is rebuilt from the rows just read before any check is set, because checks are
    // set by row.
    UpdateConnectionsList(row(ConnectionId::Sfb), row(ConnectionId::Cjab), row(ConnectionId::Manual),
                          row(ConnectionId::IVES), row(ConnectionId::Dexa), row(ConnectionId::Zoom),
                          row(ConnectionId::Teams));

    // Until the list has been applied once every row starts checked.
    if (appliedOnce_) {
        // Once the list has been applied, each connection's row is checked from its selected word.
        // A connection on no row (-1) is skipped.
        for (const ConnectionInfo& c : kConnections) {
            const int r = GetIndexOf(c.id);
            if (r >= 0) SetRowChecked(r, SettingsReaders::isYes(selectedWord(c.id)));
        }
    } else {
        for (int r = 0; r < kNumberOfConnections; ++r) SetRowChecked(r, true);
    }

    // Row 0 starts highlighted, and highlighting records its check as that connection's word.
    if (const auto first = connectionOnRow(0)) SetSelectedWord(*first, IsRowChecked(0) ? kYes : kNo);
}

void ManageConnections::SaveConnectionsSettings() {
    std::vector<SettingValue> values;
    {
        // Only the words are copied under mutex_; the enabled flags and rows are read, and the
        // store runs, without it.
        std::lock_guard lock(mutex_);
        for (ConnectionId id : kSelectedSaveOrder)
            values.push_back({connectionInfo(id).selectedKey, selected_[connectionIndex(id)]});
        for (ConnectionId id : kTriedOrder)
            values.push_back({*connectionInfo(id).triedLastTimeKey, tried_[connectionIndex(id)]});
    }
    for (ConnectionId id : kEnabledSaveOrder)
        values.push_back({connectionInfo(id).enabledKey, yesNo(IsEnabled(id))});
    for (ConnectionId id : kEnabledSaveOrder)
        values.push_back({connectionInfo(id).indexKey, std::to_string(row(id))});
    values.push_back({PlainKey::ConnectionSettingsAppliedAtleastOnce, yesNo(appliedOnce_)});
    // The row count is written as the constant, not as the number of rows actually read.
    values.push_back({PlainKey::NumberOfConnections, std::to_string(kNumberOfConnections)});

    std::lock_guard save(mutexSaveSettings);
    settings_.storeMany(values);
}

// Reads the saved settings, not the in-memory word, so a SetSelectedWord shows here only after
// SaveConnectionsSettings.
bool ManageConnections::IsSelected(ConnectionId id) const {
    return SettingsReaders::isYes(settings_.read(connectionInfo(id).selectedKey));
}

std::optional<std::string> ManageConnections::selectedWord(ConnectionId id) const {
    std::lock_guard lock(mutex_);
    return selected_[connectionIndex(id)];
}

void ManageConnections::SetSelectedWord(ConnectionId id, std::optional<std::string> word) {
    std::lock_guard lock(mutex_);
    selected_[connectionIndex(id)] = std::move(word);
}

std::optional<std::string> ManageConnections::selectedTempWord(ConnectionId id) const {
    std::lock_guard lock(mutex_);
    return selectedTemp_[connectionIndex(id)];
}

void ManageConnections::SetSelectedTempWord(ConnectionId id, std::optional<std::string> word) {
    std::lock_guard lock(mutex_);
    selectedTemp_[connectionIndex(id)] = std::move(word);
}

std::optional<std::string> ManageConnections::triedLastTime(ConnectionId id) const {
    std::lock_guard lock(mutex_);
    return tried_[connectionIndex(id)];
}

void ManageConnections::SetTriedLastTime(ConnectionId id, std::optional<std::string> word) {
    // Connections without a tried key are ignored, so their word stays unset.
    if (!connectionInfo(id).triedLastTimeKey) return;
    std::lock_guard lock(mutex_);
    tried_[connectionIndex(id)] = std::move(word);
}

void ManageConnections::UpdateConnectionsList(int sfbRow, int cjabRow, int manualRow, int iVESRow,
                                              int dexaRow, int zoomRow, int teamsRow) {
    // Rows fill in row order, and connections sharing a row follow this title order. Example:
    // sfbRow 1, teamsRow 0 and the others on 2 to 6 give Teams, Sfb, then the rest by row. A row
    // outside 0 to kNumberOfConnections-1 drops its connection, and list positions past the names
    // found keep their earlier connection.
    const std::pair<ConnectionId, int> titleOrder[] = {
        {ConnectionId::Sfb, sfbRow},       {ConnectionId::Teams, teamsRow}, {ConnectionId::Cjab, cjabRow},
        {ConnectionId::Manual, manualRow}, {ConnectionId::IVES, iVESRow},   {ConnectionId::Dexa, dexaRow},
        {ConnectionId::Zoom, zoomRow}};
    std::vector<ConnectionId> names;
    for (int i = 0; i < kNumberOfConnections; ++i)
        for (const auto& [id, r] : titleOrder)
            if (r == i) names.push_back(id);
    std::lock_guard lock(mutex_);
    for (std::size_t j = 0; j < names.size() && j < rowConnection_.size(); ++j) rowConnection_[j] = names[j];
}

std::optional<ConnectionId> ManageConnections::connectionOnRow(int row) const {
    if (row < 0 || row >= kNumberOfConnections) return std::nullopt;
    std::lock_guard lock(mutex_);
    return rowConnection_[static_cast<std::size_t>(row)];
}

// The first row holding id, or -1 when no row does.
int ManageConnections::GetIndexOf(ConnectionId id) const {
    std::lock_guard lock(mutex_);
    for (std::size_t r = 0; r < rowConnection_.size(); ++r)
        if (rowConnection_[r] == id) return static_cast<int>(r);
    return -1;
}

bool ManageConnections::IsRowChecked(int row) const {
    // An out-of-range row reads as unchecked, and SetRowChecked ignores it.
    if (row < 0 || row >= kNumberOfConnections) return false;
    std::lock_guard lock(mutex_);
    return rowChecked_[static_cast<std::size_t>(row)];
}

void ManageConnections::SetRowChecked(int row, bool checked) {
    if (row < 0 || row >= kNumberOfConnections) return;
    std::lock_guard lock(mutex_);
    rowChecked_[static_cast<std::size_t>(row)] = checked;
}

std::string ManageConnections::sfbUserName() const {
    std::lock_guard lock(mutex_);
    return signIn_.sfbUserName;
}
std::string ManageConnections::sfbPassword() const {
    std::lock_guard lock(mutex_);
    return signIn_.sfbPassword;
}
std::string ManageConnections::cjabDomain() const {
    std::lock_guard lock(mutex_);
    return signIn_.cjabDomain;
}
std::string ManageConnections::cjabUserName() const {
    std::lock_guard lock(mutex_);
    return signIn_.cjabUserName;
}
std::string ManageConnections::cjabPassword() const {
    std::lock_guard lock(mutex_);
    return signIn_.cjabPassword;
}
std::string ManageConnections::cjabHttpBindingUrl() const {
    std::lock_guard lock(mutex_);
    return signIn_.cjabHttpBindingUrl;
}
// The secret store is tried first; the old settings record is decoded only when the store has no
// text of the right form. A decoded record's name goes to recordsLeft only when the store does not
// persist, so the notice lists records a later start with a keyring would move. A failed save
// keeps the record without a notice.
std::optional<std::vector<std::string>> ManageConnections::loadSignIn(ConnectionId id, std::size_t parts,
                                                                      std::vector<std::string>& recordsLeft) {
    const ConnectionInfo& info = connectionInfo(id);
    SecretStore& secrets = sharedSecretStore();
    const std::optional<std::string> oldRecord = settings_.read(*info.credentialsKey);
    if (const auto text = secrets.load(info.code, kSignInKind)) {
        auto values = CredentialRecord::split(*text);
        if (values.size() == parts) {
            // A record left behind by an interrupted move goes now.
            if (oldRecord && secrets.persistent()) settings_.eraseEverywhere(*info.credentialsKey);
            return values;
        }
        log(std::string(info.code) + " sign-in values in the secret store have the wrong form; ignored");
    }
    auto values = CredentialRecord::decode(oldRecord, credentialKey(), parts);
    if (!values) return values;
    const auto keepRecord = [&] {
        log(std::string(info.code) +
            " sign-in record read from the settings and kept there: no keyring keeps values across runs; "
            "it moves at a start with a keyring");
        recordsLeft.emplace_back(Key(*info.credentialsKey).name());
        return values;
    };
    if (!secrets.persistent()) return keepRecord();
    if (!secrets.save(info.code, kSignInKind, CredentialRecord::join(*values))) {
        log(std::string(info.code) +
            " sign-in record could not be moved to the keyring; kept in the settings");
        return values;
    }
    // A keyring that stopped answering during the move kept the values in memory only.
    if (!secrets.persistent()) return keepRecord();
    // A failed rewrite is only logged. The next start finds the values in the store and retries
    // the erase above.
    const bool written = settings_.eraseEverywhere(*info.credentialsKey);
    log(std::string(info.code) + " sign-in record moved to the keyring" +
        (written ? "" : "; the settings file could not be rewritten yet"));
    return values;
}

void ManageConnections::saveSignIn(ConnectionId id, const std::vector<std::string>& values,
                                   std::optional<std::vector<std::string>> SignIn::*saved) {
    {
        std::lock_guard lock(mutex_);
        // Values equal to the last saved ones skip the store. The comparison is with the saved
        // copy, not with the current sign-in values.
        if (signIn_.*saved == values) return;
    }
    const ConnectionInfo& info = connectionInfo(id);
    if (!sharedSecretStore().save(info.code, kSignInKind, CredentialRecord::join(values))) {
        // The saved copy stays unchanged on failure, so the same values are tried again on the
        // next call.
        log(std::string(info.code) + " sign-in values could not be saved; held for this run");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        signIn_.*saved = values;
    }
    // An older record holds earlier values: it must not come back at the next start.
    if (settings_.read(*info.credentialsKey)) settings_.eraseEverywhere(*info.credentialsKey);
}

// Always returns true; the sign-in values change in memory even when saveSignIn could not store
// them.
bool ManageConnections::SetSfbCredentials(std::string userName, std::string password) {
    saveSignIn(ConnectionId::Sfb, {userName, password}, &SignIn::sfbSaved);
    std::lock_guard lock(mutex_);
    signIn_.sfbUserName = std::move(userName);
    signIn_.sfbPassword = std::move(password);
    return true;
}

bool ManageConnections::SetCjabCredentials(std::string domain, std::string userName, std::string password,
                                           std::string httpBindingUrl) {
    saveSignIn(ConnectionId::Cjab, {domain, userName, password, httpBindingUrl}, &SignIn::cjabSaved);
    std::lock_guard lock(mutex_);
    signIn_.cjabDomain = std::move(domain);
    signIn_.cjabUserName = std::move(userName);
    signIn_.cjabPassword = std::move(password);
    signIn_.cjabHttpBindingUrl = std::move(httpBindingUrl);
    return true;
}

// Changes memory only: nothing is saved and the saved copy is not touched.
void ManageConnections::SetSfbSignInValues(std::string userName, std::string password) {
    std::lock_guard lock(mutex_);
    signIn_.sfbUserName = std::move(userName);
    signIn_.sfbPassword = std::move(password);
}

void ManageConnections::SetCjabSignInValues(std::string domain, std::string userName, std::string password,
                                            std::string httpBindingUrl) {
    std::lock_guard lock(mutex_);
    signIn_.cjabDomain = std::move(domain);
    signIn_.cjabUserName = std::move(userName);
    signIn_.cjabPassword = std::move(password);
    signIn_.cjabHttpBindingUrl = std::move(httpBindingUrl);
}

// Makes a new instance on the process-wide settings, distinct from sharedManageConnections.
std::shared_ptr<ManageConnections> ManageConnections::createShared() {
    return std::make_shared<ManageConnections>(sharedConfigurationSettings());
}

ManageConnections& sharedManageConnections() { return ProcessWide<ManageConnections>::get(); }
