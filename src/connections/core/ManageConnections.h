#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connections/core/ConnectionTable.h"
#include "connections/core/PriorityWinner.h"

class ConfigurationSettings;

// The registry of the seven connections: for each its selected word, enabled flag, row in the
// Connections list (row order is priority order), tried-last-time word and connected-now flag, and
// the sign-in values of Skype for Business and Cisco Jabber, kept in the shared SecretStore (the
// desktop keyring) under the connection's code and the kind "signin".
//
// Threads: Initialize, SaveConnectionsSettings and the word operations belong to the main thread;
// the flags may be read and set from any thread. Words and sign-in values are copied under a lock.
class ManageConnections {
public:
    explicit ManageConnections(ConfigurationSettings& settings);
    ManageConnections(const ManageConnections&) = delete;
    ManageConnections& operator=(const ManageConnections&) = delete;

    // Loads the registry from the store (once, at start-up, after the first-run defaults). Sign-in
    // values come from the SecretStore; an encrypted record of an older version in the settings is
    // read instead and, when the SecretStore keeps values across runs, moved there and erased from
    // the settings file and its moved-aside copies. Without such a SecretStore the record stays:
    // the old-record notice then runs once with the keys of the records left.
    void Initialize();
    // Tells the user that old sign-in records stay in the settings file (keys, the file).
    using OldRecordNotice =
        std::function<void(const std::vector<std::string>&, const std::filesystem::path&)>;
    void setOldRecordNotice(OldRecordNotice notice) { oldRecordNotice_ = std::move(notice); }
    // Writes every key of the registry as one group under mutexSaveSettings.
    void SaveConnectionsSettings();

    // ---- Per connection
    // The stored Selected key holds exactly "Yes" (the selection as last saved, not the field).
    bool IsSelected(ConnectionId id) const;
    std::optional<std::string> selectedWord(ConnectionId id) const;
    void SetSelectedWord(ConnectionId id, std::optional<std::string> word);
    std::optional<std::string> selectedTempWord(ConnectionId id) const;
    void SetSelectedTempWord(ConnectionId id, std::optional<std::string> word);
    bool IsEnabled(ConnectionId id) const { return enabled_[connectionIndex(id)]; }
    void SetEnabled(ConnectionId id, bool on) { enabled_[connectionIndex(id)] = on; }
    int row(ConnectionId id) const { return rows_[connectionIndex(id)]; }
    void SetRow(ConnectionId id, int row) { rows_[connectionIndex(id)] = row; }
    // Only the connections with a tried-last-time key keep one; the others answer nothing.
    std::optional<std::string> triedLastTime(ConnectionId id) const;
    void SetTriedLastTime(ConnectionId id, std::optional<std::string> word);
    bool IsConnectedNow(ConnectionId id) const { return connectedNow_[connectionIndex(id)]; }
    void SetConnectedNow(ConnectionId id, bool on) { connectedNow_[connectionIndex(id)] = on; }

    // ---- The Connections list: which connection each row carries, and the row checks
    // Titles the rows from the connections' stored rows: the names ordered by row, ties in the
    // order Sfb, Teams, Cjab, Manual, IVES, Dexa, Zoom. A row outside 0-6 leaves its connection
    // out, and the rows past the shortened list keep the connection they carried before.
    void UpdateConnectionsList(int sfbRow, int cjabRow, int manualRow, int iVESRow, int dexaRow, int zoomRow,
                               int teamsRow);
    // The connection on a row; nothing outside 0-6.
    std::optional<ConnectionId> connectionOnRow(int row) const;
    // The first row carrying the connection; -1 when no row does.
    int GetIndexOf(ConnectionId id) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    int nNumberOfConnections() const { return kNumberOfConnections; }
    bool bConnectionsSettingsAppliedAtleastOnce() const { return appliedOnce_; }
    void SetbConnectionsSettingsAppliedAtleastOnce(bool on) { appliedOnce_ = on; }

    // ---- Sign-in values
    std::string sfbUserName() const;
    std::string sfbPassword() const;
    std::string cjabDomain() const;
    std::string cjabUserName() const;
    std::string cjabPassword() const;
    std::string cjabHttpBindingUrl() const;
    // New values: held, and saved to the SecretStore when they differ from the values saved last
    // (an older record left in the settings is erased then). Values the SecretStore refuses are
    // held for this run only. True once the values are held.
    bool SetSfbCredentials(std::string userName, std::string password);
    bool SetCjabCredentials(std::string domain, std::string userName, std::string password,
                            std::string httpBindingUrl);
    // Held values only, the record left as it is (typed values that did not pass the check).
    void SetSfbSignInValues(std::string userName, std::string password);
    void SetCjabSignInValues(std::string domain, std::string userName, std::string password,
                             std::string httpBindingUrl);
    // The kind under which the sign-in values are kept in the SecretStore.
    static constexpr std::string_view kSignInKind = "signin";

    // ---- Names the rest of the application uses
    bool IsSkypeForBusinessSelected() const { return IsSelected(ConnectionId::Sfb); }
    bool IsTeamsSelected() const { return IsSelected(ConnectionId::Teams); }
    bool IsCiscoJabberSelected() const { return IsSelected(ConnectionId::Cjab); }
    bool IsiVESSelected() const { return IsSelected(ConnectionId::IVES); }
    bool IsDexaSelected() const { return IsSelected(ConnectionId::Dexa); }
    bool IsZoomSelected() const { return IsSelected(ConnectionId::Zoom); }
    bool IsManualSelected() const { return IsSelected(ConnectionId::Manual); }
    bool IsSkypeForBusinessEnabled() const { return IsEnabled(ConnectionId::Sfb); }
    bool IsTeamsEnabled() const { return IsEnabled(ConnectionId::Teams); }
    bool IsCiscoJabberEnabled() const { return IsEnabled(ConnectionId::Cjab); }
    bool IsiVESConnectionEnabled() const { return IsEnabled(ConnectionId::IVES); }
    bool IsDexaConnectionEnabled() const { return IsEnabled(ConnectionId::Dexa); }
    bool IsZoomConnectionEnabled() const { return IsEnabled(ConnectionId::Zoom); }
    bool IsManualConnectionEnabled() const { return IsEnabled(ConnectionId::Manual); }
    void SetbSfbEnabled(bool on) { SetEnabled(ConnectionId::Sfb, on); }
    void SetbTeamsEnabled(bool on) { SetEnabled(ConnectionId::Teams, on); }
    void SetbCjabEnabled(bool on) { SetEnabled(ConnectionId::Cjab, on); }
    void SetbiVESEnabled(bool on) { SetEnabled(ConnectionId::IVES, on); }
    void SetbDexaEnabled(bool on) { SetEnabled(ConnectionId::Dexa, on); }
    void SetbZoomEnabled(bool on) { SetEnabled(ConnectionId::Zoom, on); }
    void EnableSfb() { SetEnabled(ConnectionId::Sfb, true); }
    void DisableSfb() { SetEnabled(ConnectionId::Sfb, false); }
    void EnableTeams() { SetEnabled(ConnectionId::Teams, true); }
    void DisableTeams() { SetEnabled(ConnectionId::Teams, false); }
    void EnableCjab() { SetEnabled(ConnectionId::Cjab, true); }
    void DisableCjab() { SetEnabled(ConnectionId::Cjab, false); }
    void EnableiVES() { SetEnabled(ConnectionId::IVES, true); }
    void DisableiVES() { SetEnabled(ConnectionId::IVES, false); }
    void EnableDexa() { SetEnabled(ConnectionId::Dexa, true); }
    void DisableDexa() { SetEnabled(ConnectionId::Dexa, false); }
    void EnableZoom() { SetEnabled(ConnectionId::Zoom, true); }
    void DisableZoom() { SetEnabled(ConnectionId::Zoom, false); }
    void EnableManual() { SetEnabled(ConnectionId::Manual, true); }
    void DisableManual() { SetEnabled(ConnectionId::Manual, false); }
    bool bSfbConnectedNow() const { return IsConnectedNow(ConnectionId::Sfb); }
    void SetbSfbConnectedNow(bool on) { SetConnectedNow(ConnectionId::Sfb, on); }
    bool bTeamsConnectedNow() const { return IsConnectedNow(ConnectionId::Teams); }
    void SetbTeamsConnectedNow(bool on) { SetConnectedNow(ConnectionId::Teams, on); }
    bool bCjabConnectedNow() const { return IsConnectedNow(ConnectionId::Cjab); }
    void SetbCjabConnectedNow(bool on) { SetConnectedNow(ConnectionId::Cjab, on); }
    bool biVESConnectedNow() const { return IsConnectedNow(ConnectionId::IVES); }
    void setBiVESConnectedNow(bool on) { SetConnectedNow(ConnectionId::IVES, on); }
    bool biVESDisconnectIssued() const { return iVESDisconnectIssued_; }
    void setBiVESDisconnectIssued(bool on) { iVESDisconnectIssued_ = on; }
    std::optional<std::string> sfbConnectionTriedLastTime() const { return triedLastTime(ConnectionId::Sfb); }
    std::optional<std::string> teamsConnectionTriedLastTime() const {
        return triedLastTime(ConnectionId::Teams);
    }

    // The one connection that carries the high-priority mark.
    PriorityWinner& priorityWinner() { return winner_; }
    const PriorityWinner& priorityWinner() const { return winner_; }

    static constexpr int kNumberOfConnections = static_cast<int>(kConnectionCount);

    static std::shared_ptr<ManageConnections> createShared();

private:
    struct SignIn {
        std::string sfbUserName, sfbPassword;
        std::string cjabDomain, cjabUserName, cjabPassword, cjabHttpBindingUrl;
        // The values as last read from or saved to the SecretStore (or an older record).
        std::optional<std::vector<std::string>> sfbSaved, cjabSaved;
    };
    std::string credentialKey() const;
    // recordsLeft gains the key of an old record that has to stay in the settings.
    std::optional<std::vector<std::string>> loadSignIn(ConnectionId id, std::size_t parts,
                                                       std::vector<std::string>& recordsLeft);
    void saveSignIn(ConnectionId id, const std::vector<std::string>& values,
                    std::optional<std::vector<std::string>> SignIn::*saved);

    ConfigurationSettings& settings_;
    OldRecordNotice oldRecordNotice_;

    mutable std::mutex mutex_;  // guards the words, row checks and sign-in values
    std::array<std::optional<std::string>, kConnectionCount> selected_;
    std::array<std::optional<std::string>, kConnectionCount> selectedTemp_;
    std::array<std::optional<std::string>, kConnectionCount> tried_;
    std::array<bool, kConnectionCount> rowChecked_{};
    std::array<ConnectionId, kConnectionCount> rowConnection_{};
    SignIn signIn_;

    std::array<std::atomic<bool>, kConnectionCount> enabled_{};
    std::array<std::atomic<int>, kConnectionCount> rows_{};
    std::array<std::atomic<bool>, kConnectionCount> connectedNow_{};
    std::atomic<bool> iVESDisconnectIssued_{false};
    std::atomic<bool> appliedOnce_{false};
    PriorityWinner winner_;
};

ManageConnections& sharedManageConnections();
