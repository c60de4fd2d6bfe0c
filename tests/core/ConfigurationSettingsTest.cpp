/*
 * Tests ConfigurationSettings, a key/value store kept in a JSON file and addressed by PlainKey or
 * built Key values. Each test stores and reads through one instance, then opens a fresh instance
 * on the same path to see what flush or destruction wrote. Other tests cover how non-text JSON
 * entries read and survive a rewrite, and how damaged files are copied to
 * "settings.json.corrupt-*" with intact members kept and first-run values filling the rest. The
 * rest cover saves delayed on a ManualMainLoop driven by a VirtualClock, waiting on
 * mutexSaveSettings, and whole values under concurrent use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "SettingsTestSupport.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/FirstRunDefaults.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/SharedLocks.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A grid key that has a first-run value, which is asserted before the damaged-file cases rely on
// it.
const Key kAway1 = Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Brightness, 1);

// Lists the moved-aside copies next to the settings file, matching on the "settings.json.corrupt-"
// prefix. The tests use the count to see that exactly one copy was made per damaged file.
std::vector<fs::path> corruptCopies(const fs::path& file) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().starts_with("settings.json.corrupt-")) out.push_back(e.path());
    return out;
}
}  // namespace

using ConfigurationSettingsTest = SettingsFolder;

// An absent key and an empty text are kept apart. Storing nullopt removes an entry, and the last
// of two stores wins. Leading zeros, surrounding blanks and non-ASCII text survive a restart byte
// for byte.
TEST_F(ConfigurationSettingsTest, AbsentEmptyAndTextsSurviveARestart) {
    {
        ConfigurationSettings s(file());
        EXPECT_FALSE(s.read(PlainKey::NameplateText).has_value());
        s.store(PlainKey::NameplateText, "");
        EXPECT_EQ(s.read(PlainKey::NameplateText), "");
        s.store(PlainKey::ConfigureOptionsFrequency, "07");
        s.store(PlainKey::NameplateTextFontType, " Times New Roman ");
        s.store(kAway1, "Grün – 緑");
        s.store(PlainKey::DevicesMuted, "Yes");
        s.store(PlainKey::DevicesMuted, "No");
        s.store(PlainKey::SfbCredentials, "gone");
        s.store(PlainKey::SfbCredentials, std::nullopt);
        EXPECT_FALSE(s.read(PlainKey::SfbCredentials).has_value());
        ASSERT_TRUE(s.flush());
    }
    // After the flush the file must be readable by its owner only, and the folder must hold
    // nothing else.
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    ConfigurationSettings fresh(file());
    EXPECT_EQ(fresh.read(PlainKey::NameplateText), "");
    EXPECT_EQ(fresh.read(PlainKey::ConfigureOptionsFrequency), "07");
    EXPECT_EQ(fresh.read(PlainKey::NameplateTextFontType), " Times New Roman ");
    EXPECT_EQ(fresh.read(kAway1), "Grün – 緑");
    EXPECT_EQ(fresh.read(PlainKey::DevicesMuted), "No");
    EXPECT_FALSE(fresh.read(PlainKey::SfbCredentials).has_value());
    EXPECT_FALSE(fresh.read(PlainKey::NameplateMode).has_value());
}

// Only the exactly cased name matches. "applicationRunningFirstTime" does not match the key stored
// as "ApplicationRunningFirstTime", and "OnCallLight_sfb_Device0" does not match the Sfb grid key
// for index 0. "Ringmode_Manual_Device3" does match the manual Ringmode key for device 3.
TEST_F(ConfigurationSettingsTest, KeysAreCaseSensitive) {
    writeText(file(), R"({"applicationRunningFirstTime": "Yes", "OnCallLight_sfb_Device0": "Red",
                          "Ringmode_Manual_Device3": "Off"})");
    ConfigurationSettings s(file());
    EXPECT_FALSE(s.read(PlainKey::ApplicationRunningFirstTime).has_value());
    EXPECT_FALSE(
        s.read(Key::gridKey(GridConnection::Sfb, GridStatus::OnCall, GridAttribute::Light, 0)).has_value());
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::Ringmode, 3)), "Off");
}

// JSON numbers read as decimal text. 4.0 reads as "4" and 2.5 as "2.5". The 30-digit integer reads
// as a double with 17 significant digits. Booleans, null, arrays and objects read as absent.
// Unknown keys and non-text values are written back untouched.
TEST_F(ConfigurationSettingsTest, NumbersReadAsDecimalTextAndOtherEntriesSurviveARewrite) {
    writeText(file(), R"({"SfbIndex": 3, "TeamsIndex": -2, "ZoomIndex": 4.0, "IVESIndex": 2.5,
                          "DEXAIndex": 123456789012345678901234567890, "DevicesMuted": true, "NameplateText": null,
                          "NameplateMode": ["x", {"y": 1}], "bd_file:///folder": {"data": "AAEC"},
                          "SomethingElse": "kept"})");
    {
        ConfigurationSettings s(file());
        EXPECT_EQ(s.read(PlainKey::SfbIndex), "3");
        EXPECT_EQ(s.read(PlainKey::TeamsIndex), "-2");
        EXPECT_EQ(s.read(PlainKey::ZoomIndex), "4");
        EXPECT_EQ(s.read(PlainKey::IVESIndex), "2.5");
        EXPECT_EQ(s.read(PlainKey::DEXAIndex), "1.2345678901234568e+29");
        EXPECT_FALSE(s.read(PlainKey::DevicesMuted).has_value());
        EXPECT_FALSE(s.read(PlainKey::NameplateText).has_value());
        EXPECT_FALSE(s.read(PlainKey::NameplateMode).has_value());
        s.store(PlainKey::ManualIndex, "6");
        ASSERT_TRUE(s.flush());
    }
    // Non-text entries are not damage, so no copy is moved aside.
    EXPECT_TRUE(corruptCopies(file()).empty());
    // The nullptr callback and false stop parse from throwing. A broken file yields a discarded
    // value, which the is_object check rejects.
    const auto doc = nlohmann::json::parse(readText(file()), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["SfbIndex"], 3);
    EXPECT_EQ(doc["DevicesMuted"], true);
    EXPECT_TRUE(doc["NameplateText"].is_null());
    EXPECT_EQ(doc["NameplateMode"], nlohmann::json::parse(R"(["x", {"y": 1}])"));
    EXPECT_EQ(doc["bd_file:///folder"]["data"], "AAEC");
    EXPECT_EQ(doc["SomethingElse"], "kept");
    EXPECT_EQ(doc["ManualIndex"], "6");
    EXPECT_NE(readText(file()).find("123456789012345678901234567890"), std::string::npos)
        << "a number is written back as it was written";
}

// A text store replaces the number already held under that key, both in memory and on disk.
TEST_F(ConfigurationSettingsTest, StoringOverANonTextEntryReplacesIt) {
    writeText(file(), R"({"SfbIndex": 3})");
    ConfigurationSettings s(file());
    s.store(PlainKey::SfbIndex, "1");
    EXPECT_EQ(s.read(PlainKey::SfbIndex), "1");
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(ConfigurationSettings(file()).read(PlainKey::SfbIndex), "1");
}

// A damaged file is moved aside with its bytes intact, what it held whole is kept, and the kept
// values are written back so the next start finds them.
// The first-run value of a key, or nothing for a key without one.
std::optional<std::string> firstRunValue(Key key) {
    // Searches the first-run table linearly. Entries marked localised go through the shared
    // localizer; the others are taken as written.
    for (const auto& d : firstRunDefaults())
        if (d.key == key)
            return d.localised ? sharedLocalizer().localizedString(d.text) : std::string(d.text);
    return std::nullopt;
}

// Each case pairs damaged text with the values that must survive and the keys that must fall back
// to first-run values. Invalid UTF-8 is kept with the bad byte turned into U+FFFD rather than
// dropping the member. A value nested 200 deep or out of double range (1e400) is lost while its
// siblings stay. Trailing garbage keeps the whole object but still moves the file aside. In the
// last case, members after a broken one are recovered once a later line starts a clean member.
TEST_F(ConfigurationSettingsTest, DamagedFilesAreMovedAsideKeepingTheirIntactEntriesAndFillingTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<PlainKey, std::string>> kept;
        std::vector<PlainKey> lost;
    };
    // Builds 200 opening and 200 closing brackets around one member, with intact members before
    // and after it.
    std::string deep = R"({"SfbIndex": "1", "NameplateMode": )" + std::string(200, '[') +
                       std::string(200, ']') + R"(, "ZoomIndex": "5"})";
    const Case cases[] = {
        {"truncated",
         R"({"ApplicationRunningFirstTime": "No", "SfbIndex": "1", "TeamsIndex": "2)",
         {{PlainKey::ApplicationRunningFirstTime, "No"}, {PlainKey::SfbIndex, "1"}},
         {PlainKey::TeamsIndex}},
        {"invalid UTF-8",
         "{\"NameplateText\": \"Ren\xE9\", \"SfbIndex\": \"1\"}",
         {{PlainKey::NameplateText, "Ren\xEF\xBF\xBD"}, {PlainKey::SfbIndex, "1"}},
         {}},
        {"not an object", R"(["SfbIndex", "1"])", {}, {PlainKey::SfbIndex}},
        {"empty", "", {}, {PlainKey::SfbIndex}},
        {"nested too deep",
         deep,
         {{PlainKey::SfbIndex, "1"}, {PlainKey::ZoomIndex, "5"}},
         {PlainKey::NameplateMode}},
        {"number out of range",
         R"({"SfbIndex": "1", "DEXAIndex": 1e400})",
         {{PlainKey::SfbIndex, "1"}},
         {PlainKey::DEXAIndex}},
        {"trailing garbage", R"({"SfbIndex": "1"} x)", {{PlainKey::SfbIndex, "1"}}, {}},
        {"damaged members in the middle",
         "{\n  \"SfbIndex\": \"s1\",\n  \"TeamsIndex\": \"t2\n  \"ZoomIndex\": \"z5\",\n"
         "  \"NameplateMode\": {\"a\": [1,\n  \"DEXAIndex\": \"d4\"\n  \"IVESIndex\": \"i3\",\n  @@\n"
         "  \"CjabIndex\": \"c6\"\n}\n",
         {{PlainKey::SfbIndex, "s1"},
          {PlainKey::ZoomIndex, "z5"},
          {PlainKey::DEXAIndex, "d4"},
          {PlainKey::IVESIndex, "i3"},
          {PlainKey::CjabIndex, "c6"}},
         {PlainKey::TeamsIndex, PlainKey::NameplateMode}},
    };
    // Without a first-run value, the check on kAway1 below would compare nullopt with nullopt and
    // pass for any reader.
    ASSERT_TRUE(firstRunValue(kAway1).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so the count of corrupt copies belongs to this
        // case alone.
        fs::remove_all(file().parent_path());
        writeText(file(), c.text);
        {
            ConfigurationSettings s(file());
            for (const auto& [key, value] : c.kept) EXPECT_EQ(s.read(key), value);
            for (const auto key : c.lost) EXPECT_EQ(s.read(key), firstRunValue(key));
            EXPECT_EQ(s.read(kAway1), firstRunValue(kAway1))
                << "what the file lacked has its first-run value";
            const auto copies = corruptCopies(file());
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(readText(copies[0]), c.text);
            // Recovered and filled-in values count as changes. Ending the block must write them,
            // which the second instance then confirms by reading them with no new corrupt copy.
            EXPECT_TRUE(s.hasPendingChanges());
        }
        {
            ConfigurationSettings again(file());
            for (const auto& [key, value] : c.kept) EXPECT_EQ(again.read(key), value);
            EXPECT_EQ(corruptCopies(file()).size(), 1u) << "the rewritten file reads cleanly";
        }
    }
    // The recovery must also be reported in the shared debug log.
    EXPECT_NE(readText(sharedDebugLog().logFile()).find("moved aside"), std::string::npos);
}

// The settings folder would have to sit under a regular file, so it cannot be created. flush
// reports failure, and the stored value stays pending and readable.
TEST_F(ConfigurationSettingsTest, AFailedWriteKeepsTheChangesPending) {
    writeText(dir() / "blocker", "a file where the folder should be");
    ConfigurationSettings s(dir() / "blocker" / "settings.json");
    s.store(PlainKey::DevicesMuted, "Yes");
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.hasPendingChanges());
    EXPECT_EQ(s.read(PlainKey::DevicesMuted), "Yes");
}

// Stores from this thread and from a worker are gathered into one timer once the loop runs its
// pending work. Nothing reaches the disk until the virtual clock passes kSaveDelay. After that
// write, a new store arms a single timer again.
TEST_F(ConfigurationSettingsTest, ChangesAreWrittenAfterTheSaveDelayOnTheLoop) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    ConfigurationSettings s(file(), &loop);
    s.store(PlainKey::DevicesMuted, "Yes");
    std::thread([&] { s.store(PlainKey::NameplateText, "from a worker"); }).join();
    loop.runPending();
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(loop.activeTimers(), 1u) << "one write for a burst of changes";
    loop.advance(ConfigurationSettings::kSaveDelay);
    EXPECT_FALSE(s.hasPendingChanges());
    ConfigurationSettings fresh(file());
    EXPECT_EQ(fresh.read(PlainKey::DevicesMuted), "Yes");
    EXPECT_EQ(fresh.read(PlainKey::NameplateText), "from a worker");

    s.store(PlainKey::DevicesMuted, "No");
    EXPECT_EQ(loop.activeTimers(), 1u);
    loop.advance(ConfigurationSettings::kSaveDelay);
    EXPECT_EQ(ConfigurationSettings(file()).read(PlainKey::DevicesMuted), "No");
}

// The destructor writes at once and cancels its timer. Advancing the clock afterwards fires
// nothing, and the value is already on disk.
TEST_F(ConfigurationSettingsTest, DestroyingTheStoreWritesPendingChangesAndStopsItsTimer) {
    VirtualClock clock;
    ManualMainLoop loop(clock);
    {
        ConfigurationSettings s(file(), &loop);
        s.store(PlainKey::DevicesMuted, "Yes");
    }
    EXPECT_EQ(loop.activeTimers(), 0u);
    loop.advance(1s);
    EXPECT_EQ(ConfigurationSettings(file()).read(PlainKey::DevicesMuted), "Yes");
}

// A flush waits for a bulk save holding mutexSaveSettings, so the file never holds half of it.
TEST_F(ConfigurationSettingsTest, AFlushNeverLandsInsideABulkSave) {
    // While this thread holds mutexSaveSettings, the flusher must wait, and both stores inside the
    // lock land together. store itself does not block for the thread holding the lock. yield gives
    // the flusher a chance to run too early if it did not wait.
    ConfigurationSettings s(file());
    std::atomic<bool> flushed{false};
    std::thread flusher;
    {
        std::lock_guard save(mutexSaveSettings);
        s.store(PlainKey::ApplicationDevice0, "TEAMS");
        flusher = std::thread([&] {
            s.flush();
            flushed = true;
        });
        std::this_thread::yield();
        s.store(PlainKey::DevicesMuted, "Yes");
        EXPECT_FALSE(flushed.load());
    }
    flusher.join();
    ConfigurationSettings fresh(file());
    EXPECT_EQ(fresh.read(PlainKey::ApplicationDevice0), "TEAMS");
    EXPECT_EQ(fresh.read(PlainKey::DevicesMuted), "Yes");
}

// Four threads each write their own manual key and overwrite one shared 200-character text. A read
// that returns a mixed or short text, or misses the thread's own last value, marks the run torn.
// Flushes run every 50 rounds in between. Each own key must end at 299.
TEST_F(ConfigurationSettingsTest, ConcurrentReadersWritersAndFlushesSeeWholeValues) {
    ConfigurationSettings s(file());
    constexpr int kThreads = 4, kRounds = 300;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Key::manual gives an optional, and indexes 0 to 3 are taken as valid here.
            const Key own = *Key::manual(ManualAttribute::LightRGB, t);
            const std::string big(200, static_cast<char>('a' + t));
            for (int i = 0; i < kRounds; ++i) {
                s.store(own, std::to_string(i));
                s.store(PlainKey::NameplateText, big);
                const auto shared = s.read(PlainKey::NameplateText);
                if (!shared || shared->size() != 200 ||
                    shared->find_first_not_of((*shared)[0]) != std::string::npos)
                    torn = true;
                if (s.read(own) != std::to_string(i)) torn = true;
                if (i % 50 == 0) s.flush();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(torn.load());
    ASSERT_TRUE(s.flush());
    ConfigurationSettings fresh(file());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(fresh.read(*Key::manual(ManualAttribute::LightRGB, t)), std::to_string(kRounds - 1));
}

// The named store and read helpers must reach the same entries as the generic calls with their
// PlainKey.
TEST_F(ConfigurationSettingsTest, NamedAccessorsUseTheirKey) {
    ConfigurationSettings s(file());
    s.StoreSettings_RefreshToken_Teams("token");
    EXPECT_EQ(s.read(PlainKey::RefreshToken_Teams), "token");
    s.store(PlainKey::ConfigureOptionsLastUpdateCheckDate, "2024-02-29");
    EXPECT_EQ(s.ReadSettings_ConfigureOptionsLastUpdateCheckDate(), "2024-02-29");
}

// The default file lies under XDG_CONFIG_HOME, which the test environment must set.
TEST(ConfigurationSettingsPath, DefaultFileFollowsXdgConfigHome) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(ConfigurationSettings::defaultFile(), fs::path(config) / "signalcast" / "settings.json");
}
