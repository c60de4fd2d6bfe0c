#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "KeyringDaemon.h"
#include "SilentSecretService.h"
#include "connections/core/CredentialRecord.h"
#include "connections/core/ManageConnections.h"
#include "connections/teams/TeamsService.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/ManualMainLoop.h"
#include "core/ProcessWide.h"
#include "core/VirtualClock.h"
#include "services/keyring/KeyringSecretStore.h"
#include "services/keyring/SecretStoreChoice.h"
#include "support/DebugLogText.h"
#include "support/Patience.h"
#include "support/RecordingAlerts.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a store waits for a keyring the test has frozen. Every wait for a keyring that answers
// has kPatience instead; this one is waited out in full, so it stays short, yet far above what a
// keyring that answers needs on a loaded machine.
constexpr std::chrono::milliseconds kGiveUpBound = 10s;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class Keyring : public ::testing::Test {
protected:
    void startKeyring() {
        if (!daemon.start())
            GTEST_SKIP() << "no Secret Service provider can start here: " << daemon.problem();
    }
    std::shared_ptr<KeyringSecretStore> openStore() {
        std::string problem;
        KeyringSecretStore::Options options;
        options.bound = kPatience;
        auto store = KeyringSecretStore::open(&problem, options);
        EXPECT_TRUE(store) << problem;
        return store;
    }

    // The application's store, whose alerts wait for the main loop.
    std::shared_ptr<SecretStore> chooseStore(std::chrono::milliseconds answerBound = kPatience) {
        return chooseSecretStore(
            alerts, loop, [](std::string_view key) { return "text of " + std::string(key); }, answerBound);
    }

    // A settings file holding an encrypted Skype for Business record and a Teams refresh token in
    // clear text, as an older version kept them.
    std::string writeOldRecord(const fs::path& file) {
        const std::string record =
            *CredentialRecord::encode({"ann@example.org", "hunter2"}, CredentialRecord::kDefaultKey);
        writeText(file, R"({"SfbIndex": "1", "SfbCredentials": ")" + record +
                            R"(", "RefreshToken_Teams": "refresh-old"})");
        return record;
    }

    TempFolder folder;
    KeyringDaemon daemon{folder / "keyring-home"};
    VirtualClock clock;
    RecordingAlerts alerts;  // outlives the loop, whose end runs the alerts still posted
    ManualMainLoop loop{clock};
};

TEST_F(Keyring, ValuesSurviveARestartOfTheStoreAndOfTheKeyring) {
    startKeyring();
    const std::string odd("semi;colon \\ ünï\0zero", 21);
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->persistent());
        EXPECT_FALSE(store->load("SFB", "signin"));
        EXPECT_TRUE(store->remove("SFB", "signin")) << "nothing to remove is no failure";
        ASSERT_TRUE(store->save("SFB", "signin", "first"));
        ASSERT_TRUE(store->save("SFB", "signin", odd));
        ASSERT_TRUE(store->save("CJAB", "signin", "jabber"));
        ASSERT_TRUE(store->save("TEAMS", "refresh-token", ""));
    }
    daemon.stop();
    startKeyring();
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->load("SFB", "signin"), odd) << "the later value replaced the first";
    EXPECT_EQ(store->load("CJAB", "signin"), "jabber");
    EXPECT_EQ(store->load("TEAMS", "refresh-token"), "");
    EXPECT_FALSE(store->load("SFB", "refresh-token"));
    EXPECT_TRUE(store->remove("SFB", "signin"));
    EXPECT_FALSE(store->load("SFB", "signin"));
    EXPECT_EQ(store->load("CJAB", "signin"), "jabber");
}

TEST_F(Keyring, WithoutAProviderSignInValuesLiveInMemoryAndTheUserIsToldOnce) {
    ASSERT_FALSE(KeyringDaemon::serviceOwned());
    std::string problem;
    EXPECT_FALSE(KeyringSecretStore::open(&problem));
    EXPECT_FALSE(problem.empty());

    auto chosen = chooseStore();
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->persistent());
    ScopedProcessWide<SecretStore> installed(chosen);
    ConfigurationSettings settings(folder / "settings.json");
    ManageConnections manager(settings);
    manager.Initialize();
    EXPECT_TRUE(alerts.messages().empty()) << "nothing to keep yet: nothing to tell";
    ASSERT_TRUE(manager.SetSfbCredentials("ann@example.org", "hunter2-sfb"));
    ASSERT_TRUE(manager.SetCjabCredentials("example.org", "ann", "hunter2-cjab", "https://example.org/b"));
    manager.SaveConnectionsSettings();
    ASSERT_TRUE(settings.flush());
    loop.runPending();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"text of secrets-noKeyring"});
    EXPECT_EQ(manager.sfbPassword(), "hunter2-sfb");
    EXPECT_EQ(chosen->load("SFB", "signin"), "ann@example.org;hunter2-sfb");
    EXPECT_EQ(readText(folder / "settings.json").find("hunter2"), std::string::npos);
}

// A keyring that answers but has no default collection (started by the bus outside a desktop
// login, or its prompt to make one cancelled) stores nothing: the user is told once, and the values
// entered last the run. Once it can store, nothing is said.
TEST_F(Keyring, AKeyringThatCannotStoreTellsTheUserOnceAndValuesLastTheRun) {
    if (!daemon.start(false))
        GTEST_SKIP() << "no Secret Service provider can start here: " << daemon.problem();
    ConfigurationSettings settings(folder / "settings.json");
    {
        auto chosen = chooseStore();
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->persistent());
        ScopedProcessWide<SecretStore> installed(chosen);
        ManageConnections manager(settings);
        manager.Initialize();
        ASSERT_TRUE(manager.SetSfbCredentials("ann@example.org", "hunter2-sfb"));
        ASSERT_TRUE(
            manager.SetCjabCredentials("example.org", "ann", "hunter2-cjab", "https://example.org/b"));
        EXPECT_FALSE(chosen->load("SFB", "signin")) << "the keyring really refused";
        EXPECT_TRUE(alerts.messages().empty()) << "no save waits for the user";
        loop.runPending();
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{"text of secrets-notStored"});
        EXPECT_EQ(manager.sfbPassword(), "hunter2-sfb");
        EXPECT_EQ(manager.cjabPassword(), "hunter2-cjab");
    }

    daemon.stop();
    startKeyring();
    alerts.clear();
    auto chosen = chooseStore();
    ScopedProcessWide<SecretStore> installed(chosen);
    ManageConnections manager(settings);
    manager.Initialize();
    ASSERT_TRUE(manager.SetSfbCredentials("ann@example.org", "hunter2-sfb"));
    EXPECT_EQ(chosen->load("SFB", "signin"), "ann@example.org;hunter2-sfb");
    loop.runPending();
    EXPECT_TRUE(alerts.messages().empty());
}

// An older version kept the records in the settings, encrypted with a key built into the program.
TEST_F(Keyring, AnOldRecordMovesToTheKeyringAndNoCopyKeepsIt) {
    startKeyring();
    const fs::path file = folder / "settings.json";
    const std::string record =
        *CredentialRecord::encode({"ann@example.org", "hunter2"}, CredentialRecord::kDefaultKey);
    const std::string text = R"({"SfbIndex": "1", "SfbCredentials": ")" + record + R"(", "ZoomIndex": "5"})";
    writeText(file, text);
    // A copy an earlier run moved aside, cut off inside the record.
    const fs::path copy = folder / "settings.json.corrupt-20260101T000000Z";
    writeText(copy, text.substr(0, text.find(record) + 10));
    // A moved-aside copy of another file is not ours to touch.
    const fs::path foreign = folder / "other.json.corrupt-20260101T000000Z";
    writeText(foreign, text);

    ScopedProcessWide<SecretStore> installed(openStore());
    {
        ConfigurationSettings settings(file);
        ManageConnections manager(settings);
        manager.Initialize();
        EXPECT_EQ(manager.sfbUserName(), "ann@example.org");
        EXPECT_EQ(manager.sfbPassword(), "hunter2");
        EXPECT_FALSE(settings.hasPendingChanges()) << "written at once";
    }
    for (const fs::path& p : {file, copy}) {
        SCOPED_TRACE(p.string());
        const std::string now = readText(p);
        EXPECT_EQ(now.find(record.substr(0, 10)), std::string::npos);
        EXPECT_NE(now.find("SfbIndex"), std::string::npos) << "everything else stays";
    }
    EXPECT_EQ(readText(foreign), text);

    // The next start reads the keyring.
    ConfigurationSettings settings(file);
    ManageConnections manager(settings);
    manager.Initialize();
    EXPECT_EQ(manager.sfbPassword(), "hunter2");
    EXPECT_EQ(settings.read(PlainKey::ZoomIndex), "5");
}

// A provider that owns the name but never answers (a prompt nobody sees): start-up goes on after
// the bound without a keyring, the user is told once, and an old record waits in the settings for
// a start with a keyring that answers.
TEST_F(Keyring, AKeyringThatNeverAnswersCountsAsNoneAfterTheBoundAndTheRecordWaits) {
    SilentSecretService silent;
    ASSERT_TRUE(silent.start()) << silent.problem();
    const fs::path file = folder / "settings.json";
    const std::string record = writeOldRecord(file);

    auto chosen = chooseStore(KeyringSecretStore::kAnswerBound);
    ScopedProcessWide<SecretStore> installed(chosen);
    ConfigurationSettings settings(file);
    ManageConnections manager(settings);
    std::vector<std::string> left;
    manager.setOldRecordNotice(
        [&left](const std::vector<std::string>& keys, const fs::path&) { left = keys; });
    manager.Initialize();
    // The bound ended the wait, not a D-Bus time-out (25 s), let alone a prompt that never comes.
    EXPECT_NE(DebugLogMessages(sharedDebugLog().logFile())
                  .find("SecretStore: no keyring (the keyring did not answer within 5000 ms)"),
              std::string::npos);

    EXPECT_EQ(TeamsService::moveStoredRefreshToken(settings, *chosen), "refresh-old");

    EXPECT_FALSE(chosen->persistent());
    EXPECT_EQ(manager.sfbPassword(), "hunter2");
    EXPECT_EQ(left, std::vector<std::string>{"SfbCredentials"});
    ASSERT_TRUE(settings.flush());
    EXPECT_NE(readText(file).find(record), std::string::npos) << "the record was dropped without a keyring";
    EXPECT_NE(readText(file).find("refresh-old"), std::string::npos) << "the Teams token was dropped";
    // Later values last the run without a second word to the user.
    ASSERT_TRUE(manager.SetCjabCredentials("example.org", "ann", "hunter2-cjab", "https://example.org/b"));
    EXPECT_EQ(chosen->load("CJAB", "signin"),
              CredentialRecord::join({"example.org", "ann", "hunter2-cjab", "https://example.org/b"}));
    loop.runPending();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"text of secrets-noAnswer"});
}

// A keyring that answered and then hangs: the call gives up after the bound, once, and the store
// keeps values in memory from then on; the keyring keeps what it had.
TEST_F(Keyring, AKeyringThatStopsAnsweringIsGivenUpOnceAndValuesLastTheRun) {
    startKeyring();
    int told = 0;
    KeyringSecretStore::Options options;
    options.noAnswer = [&told] { ++told; };
    options.bound = kGiveUpBound;
    std::string problem;
    auto store = KeyringSecretStore::open(&problem, options);
    ASSERT_TRUE(store) << problem;
    ASSERT_TRUE(store->save("SFB", "signin", "in-keyring"));

    daemon.freeze(true);
    EXPECT_FALSE(store->load("SFB", "signin"));
    EXPECT_FALSE(store->persistent());
    EXPECT_TRUE(store->save("CJAB", "signin", "in-memory"));
    EXPECT_EQ(store->load("CJAB", "signin"), "in-memory");
    EXPECT_TRUE(store->remove("SFB", "signin"));
    EXPECT_EQ(told, 1);
    daemon.freeze(false);
    store.reset();

    store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->load("SFB", "signin"), "in-keyring") << "a store that gave up wrote nothing more";
    EXPECT_FALSE(store->load("CJAB", "signin"));
}

// A keyring that stops answering while the Teams refresh token of an older version moves: the
// token serves this run and stays in the settings file, and a later start with a keyring that
// answers moves it.
TEST_F(Keyring, ATeamsTokenWaitsInTheSettingsWhileTheKeyringDoesNotAnswer) {
    startKeyring();
    const fs::path file = folder / "settings.json";
    writeText(file, R"({"RefreshToken_Teams": "refresh-old", "ZoomIndex": "5"})");
    KeyringSecretStore::Options options;
    options.bound = kGiveUpBound;
    std::string problem;
    auto store = KeyringSecretStore::open(&problem, options);
    ASSERT_TRUE(store) << problem;

    daemon.freeze(true);
    {
        ConfigurationSettings settings(file);
        EXPECT_EQ(TeamsService::moveStoredRefreshToken(settings, *store), "refresh-old");
        EXPECT_FALSE(store->persistent());
        ASSERT_TRUE(settings.flush());
    }
    EXPECT_NE(readText(file).find("refresh-old"), std::string::npos) << "lost until the user signs in";
    daemon.freeze(false);
    store.reset();

    store = openStore();
    ASSERT_TRUE(store);
    ConfigurationSettings settings(file);
    EXPECT_EQ(TeamsService::moveStoredRefreshToken(settings, *store), "refresh-old");
    EXPECT_EQ(store->load("TEAMS", "refresh-token"), "refresh-old");
    ASSERT_TRUE(settings.flush());
    EXPECT_EQ(readText(file).find("refresh-old"), std::string::npos);
    EXPECT_EQ(settings.read(PlainKey::ZoomIndex), "5");
}

// Without a keyring an old record is read and stays where it is; the user hears once which record
// stays and the debug log says so.
TEST_F(Keyring, WithoutAKeyringAnOldRecordStaysAndTheUserIsToldWhich) {
    ASSERT_FALSE(KeyringDaemon::serviceOwned());
    const fs::path file = folder / "settings.json";
    const std::string record = writeOldRecord(file);
    ScopedProcessWide<SecretStore> installed(chooseStore());
    ConfigurationSettings settings(file);
    ManageConnections manager(settings);
    int notices = 0;
    manager.setOldRecordNotice([&](const std::vector<std::string>& keys, const fs::path& where) {
        ++notices;
        EXPECT_EQ(keys, std::vector<std::string>{"SfbCredentials"});
        EXPECT_EQ(where, file);
    });
    manager.Initialize();
    EXPECT_EQ(TeamsService::moveStoredRefreshToken(settings, sharedSecretStore()), "refresh-old");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(manager.sfbPassword(), "hunter2");
    ASSERT_TRUE(settings.flush());
    EXPECT_NE(readText(file).find(record), std::string::npos);
    // No keyring will ever take the Teams token: it serves this run and leaves the file.
    EXPECT_EQ(readText(file).find("refresh-old"), std::string::npos);
    loop.runPending();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"text of secrets-noKeyring"});
    const std::string log = readText(sharedDebugLog().logFile());
    EXPECT_NE(log.find("SFB sign-in record read from the settings and kept there: no keyring"),
              std::string::npos);
}

}  // namespace
