/*
 * Tests ManageConnections over a settings file in a temporary folder and an in-memory secret
 * store. restart flushes any open settings, drops the manager, and reopens the same file under a
 * new manager, so a test can write, restart and read back as after a relaunch. Each test then
 * calls Initialize before reading. Covered are first-run defaults, the strict reading of stored
 * words and the keys a save writes. The last tests cover how sign-in values go to the secret store
 * and not the settings, and how records kept in the settings are read and replaced.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "connections/core/CredentialRecord.h"
#include "connections/core/ManageConnections.h"
#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "core/MemorySecretStore.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

namespace {

class Registry : public ::testing::Test {
protected:
    // Reads the whole file as bytes, so a test can search the raw settings text.
    static std::string readText(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A new store and registry over the same file, as after a restart.
    ManageConnections& restart() {
        // The first restart has no settings yet; later ones flush so the new store reads what was
        // written.
        if (settings) {
            EXPECT_TRUE(settings->flush());
        }
        // The manager is dropped before the settings it was built over are replaced.
        manager.reset();
        settings = std::make_unique<ConfigurationSettings>(folder / "settings.json");
        manager = std::make_unique<ManageConnections>(*settings);
        return *manager;
    }
    TempFolder folder;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Installed for each test; the secret tests read back from this same object what the manager
    // stored.
    ScopedProcessWide<SecretStore> secretsInstalled{secrets};
    std::unique_ptr<ConfigurationSettings> settings;
    std::unique_ptr<ManageConnections> manager;
};

// Before any apply, all seven rows are checked and each connection sits at its default row,
// disabled, with empty sign-in values. The Teams selected word is Yes in memory, yet
// IsTeamsSelected is false because it reads the store.
TEST_F(Registry, FirstRunBeforeAnyApply) {
    restart();
    settings->Settings_WriteDefaultValues(Localizer());
    manager->Initialize();
    for (int row = 0; row < 7; ++row) EXPECT_TRUE(manager->IsRowChecked(row)) << row;
    for (const ConnectionInfo& c : kConnections) {
        EXPECT_EQ(manager->row(c.id), c.defaultRow);
        EXPECT_FALSE(manager->IsEnabled(c.id));
    }
    EXPECT_EQ(manager->sfbUserName(), "");
    EXPECT_EQ(manager->cjabHttpBindingUrl(), "");
    EXPECT_EQ(manager->selectedWord(ConnectionId::Teams), "Yes") << "row 0's check is recorded in memory";
    EXPECT_FALSE(manager->IsTeamsSelected()) << "the selected tests answer from the store";
    EXPECT_EQ(manager->selectedWord(ConnectionId::Sfb), "No");
}

// Rows are read from leading digits, so "3abc" gives 3 and "x1" gives 0. Only the exact word Yes
// enables, and empty or undecodable credentials give empty values.
TEST_F(Registry, StoredWordsAreReadStrictly) {
    restart();
    settings->StoreSettings_ZoomIndex("3abc");
    settings->StoreSettings_SfbIndex("x1");
    settings->StoreSettings_TeamsEnabled("yes");
    settings->StoreSettings_ZoomEnabled("Yes");
    settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
    settings->StoreSettings_CjabCredentials("");
    settings->StoreSettings_SfbCredentials("not base64 of a record!");
    manager->Initialize();
    EXPECT_EQ(manager->row(ConnectionId::Zoom), 3);
    EXPECT_EQ(manager->row(ConnectionId::Sfb), 0);
    EXPECT_FALSE(manager->IsTeamsEnabled());
    EXPECT_TRUE(manager->IsZoomConnectionEnabled());
    EXPECT_EQ(manager->sfbUserName(), "");
    EXPECT_EQ(manager->cjabDomain(), "");
    EXPECT_FALSE(manager->IsRowChecked(3)) << "after an apply the rows follow the selected words";
}

// A save writes the connection count, each enabled word and row, and any tried-last word that was
// set. A tried-last word never set stays absent, and the applied word is written as No.
TEST_F(Registry, SaveWritesEveryKeyAsHeld) {
    restart();
    manager->Initialize();
    manager->EnableDexa();
    manager->SetRow(ConnectionId::Dexa, 6);
    manager->SetTriedLastTime(ConnectionId::Sfb, "Yes");
    manager->SaveConnectionsSettings();
    EXPECT_EQ(settings->ReadSettings_NumberOfConnections(), "7");
    EXPECT_EQ(settings->ReadSettings_DEXAEnabled(), "Yes");
    EXPECT_EQ(settings->ReadSettings_SkypeForBusinessEnabled(), "No");
    EXPECT_EQ(settings->ReadSettings_DEXAIndex(), "6");
    EXPECT_EQ(settings->ReadSettings_TeamsIndex(), "0");
    EXPECT_EQ(settings->ReadSettings_SfbConnectionTriedLastTime(), "Yes");
    EXPECT_FALSE(settings->ReadSettings_TeamsConnectionTriedLastTime().has_value())
        << "a word never written stays absent";
    EXPECT_EQ(settings->ReadSettings_ConnectionSettingsAppliedAtleastOnce(), "No");
}

TEST_F(Registry, SignInValuesSurviveARestart) {
    // Values holding ';', backslashes, empty text or non-ASCII letters must come back unchanged
    // after a save and restart.
    const std::vector<std::vector<std::string>> cases = {
        {"user@example.com", "plain"},
        {"user@example.com", "pa;ss;word"},
        {"back\\slash", "ends with \\"},
        {"", ";"},
        {"ünï", "\\;"},
    };
    for (const auto& v : cases) {
        restart().Initialize();
        ASSERT_TRUE(manager->SetSfbCredentials(v[0], v[1]));
        ASSERT_TRUE(manager->SetCjabCredentials("dom;ain", v[0], v[1], "https://h/b?x=1;y=2"));
        manager->SaveConnectionsSettings();
        restart().Initialize();
        EXPECT_EQ(manager->sfbUserName(), v[0]);
        EXPECT_EQ(manager->sfbPassword(), v[1]);
        EXPECT_EQ(manager->cjabDomain(), "dom;ain");
        EXPECT_EQ(manager->cjabUserName(), v[0]);
        EXPECT_EQ(manager->cjabPassword(), v[1]);
        EXPECT_EQ(manager->cjabHttpBindingUrl(), "https://h/b?x=1;y=2");
    }
}

TEST_F(Registry, SignInValuesAreKeptInTheSecretStoreNeverInTheSettings) {
    restart().Initialize();
    ASSERT_TRUE(manager->SetSfbCredentials("me@example.com", "s3cret;pw"));
    ASSERT_TRUE(manager->SetCjabCredentials("example.com", "me", "pw2", "https://example.com/bind"));
    manager->SaveConnectionsSettings();
    ASSERT_TRUE(settings->flush());
    // Parts are joined by ';', and a ';' inside a value is written as "\;", so "s3cret;pw" is
    // stored as "s3cret\;pw".
    EXPECT_EQ(secrets->load("SFB", "signin"), "me@example.com;s3cret\\;pw");
    EXPECT_EQ(secrets->load("CJAB", "signin"), "example.com;me;pw2;https://example.com/bind");
    const std::string file = readText(folder / "settings.json");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_EQ(file.find("Credentials"), std::string::npos);
}

// An older version kept encrypted records in the settings (under CredentialKey when set). Without a
// store that outlives the run they are read and left where they are until the user types new values.
TEST_F(Registry, OldRecordsAreReadAndStayWhileTheStoreIsForTheRunOnly) {
    // An empty credential key means the record was encoded with CredentialRecord::kDefaultKey;
    // otherwise the key is stored as CredentialKey first.
    for (const char* credentialKey : {"", "0123456789abcdef"}) {
        SCOPED_TRACE(credentialKey);
        secrets->remove("SFB", "signin");
        restart();
        const std::string key = *credentialKey ? credentialKey : std::string(CredentialRecord::kDefaultKey);
        if (*credentialKey) settings->StoreSettings_CredentialKey(credentialKey);
        settings->StoreSettings_SfbCredentials(CredentialRecord::encode({"old", "pw"}, key));
        manager->Initialize();
        EXPECT_EQ(manager->sfbPassword(), "pw");
        // Setting the values the old record already holds changes nothing: the record stays and
        // the store stays empty.
        ASSERT_TRUE(manager->SetSfbCredentials("old", "pw"));
        EXPECT_TRUE(settings->ReadSettings_SfbCredentials().has_value()) << "the same values: kept";
        EXPECT_FALSE(secrets->load("SFB", "signin"));
        // New values go to the store and the old record is removed from the settings.
        ASSERT_TRUE(manager->SetSfbCredentials("old", "new pw"));
        EXPECT_FALSE(settings->ReadSettings_SfbCredentials().has_value())
            << "new values: the old record goes";
        EXPECT_EQ(secrets->load("SFB", "signin"), "old;new pw");
    }
}

TEST(CredentialRecordText, EscapesOnlyWhatSplitsAndReadsUnescapedRecordsAsBefore) {
    // join escapes only ';' and backslash, and split undoes it. A record without escapes splits at
    // every ';', and an empty text gives one empty part.
    EXPECT_EQ(CredentialRecord::join({"a;b", "c\\d"}), "a\\;b;c\\\\d");
    EXPECT_EQ(CredentialRecord::split("dom;user;pw;url"),
              (std::vector<std::string>{"dom", "user", "pw", "url"}));
    EXPECT_EQ(CredentialRecord::split("a\\;b;c\\\\d"), (std::vector<std::string>{"a;b", "c\\d"}));
    EXPECT_EQ(CredentialRecord::split(""), (std::vector<std::string>{""}));
    // Wrong part counts and undecodable texts give nothing.
    const auto three = CredentialRecord::encode({"a", "b", "c"}, CredentialRecord::kDefaultKey);
    // decode takes the expected part count. A three-part record asked for two, no text, or
    // undecodable text each give nothing.
    EXPECT_FALSE(CredentialRecord::decode(three, CredentialRecord::kDefaultKey, 2).has_value());
    EXPECT_FALSE(CredentialRecord::decode(std::nullopt, CredentialRecord::kDefaultKey, 2).has_value());
    EXPECT_FALSE(CredentialRecord::decode("====", CredentialRecord::kDefaultKey, 2).has_value());
}

}  // namespace
