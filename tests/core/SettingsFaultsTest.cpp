// Faults of the settings file met through the real store, with the alerts the application shows
// (recorded) and its main loop (manual): the store keeps running, the log and the user are told,
// nothing saved before is lost.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "SettingsTestSupport.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/ManualMainLoop.h"
#include "core/SettingsProblemAlerts.h"
#include "core/VirtualClock.h"
#include "support/RecordingAlerts.h"

namespace fs = std::filesystem;

namespace {

// Takes away, on this thread only, root's power to ignore file permissions, so that an unreadable
// file or a read-only folder stays that way for the store; gives it back at the end.
class WithoutPermissionOverride {
public:
    // Reads the calling thread's capability sets; if that read fails nothing is changed and
    // active_ stays false, so the destructor does nothing either.
    WithoutPermissionOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Only the effective set is lowered, and the permitted set is left alone, so the saved
        // sets can be put back later. Both capabilities are numbered below 32 and so live in the
        // first of the two data words.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // active_ is true only when the lowering took effect, which is the only case that needs
        // undoing.
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    // Version 3 of the interface uses two data words, which is why saved_ has two entries; pid 0
    // names the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// Builds the store on top of a per-test folder. Members are constructed in declaration order
// (clock, loop, alerts, settings), and settings is destroyed first, before the loop and recorder
// it was given.
class SettingsFaults : public SettingsFolder {
protected:
    // The application's store on file, with its alerts installed, after the fault was made.
    void open() {
        // Passing the loop means the store's save timer and any alerts it posts run only when the
        // test drives the loop.
        settings = std::make_unique<ConfigurationSettings>(file(), &loop);
        SettingsProblemAlerts::install(*settings, loop, alerts,
                                       [](std::string_view k) { return std::string(k); });
        // Runs whatever opening the file posted, so alerts about it reach the recorder before the
        // test inspects them.
        loop.runPending();
    }
    // A change, written by the store's timer.
    void change() {
        settings->store(PlainKey::NameplateText, "changed");
        // Moving the virtual clock by exactly the save delay makes the store's timed save due;
        // runPending then runs it.
        loop.advance(ConfigurationSettings::kSaveDelay);
        loop.runPending();
    }
    std::vector<std::string> alertKeys() const {
        std::vector<std::string> keys;
        // Keeps each message's text up to its first newline, or the whole message if there is none
        // (find gives npos).
        for (const auto& m : alerts.messages()) keys.push_back(m.substr(0, m.find('\n')));
        return keys;
    }
    // Lists the files in the settings folder whose names start with "settings.json" plus infix,
    // such as ".corrupt-" for moved-aside copies or ".tmp-" for temporaries.
    std::vector<fs::path> besideFile(const std::string& infix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(file().parent_path()))
            if (e.path().filename().string().starts_with("settings.json" + infix)) out.push_back(e.path());
        return out;
    }
    std::string log() const { return readText(sharedDebugLog().logFile()); }

    VirtualClock clock;
    ManualMainLoop loop{clock};
    RecordingAlerts alerts{&loop};
    std::unique_ptr<ConfigurationSettings> settings;
};

// The damaged cases below are cut from or modelled on this text.
const std::string kSaved = R"({"DevicesMuted": "Yes", "SfbIndex": "1", "NameplateText": "Ann"})";

// Files the store cannot parse: each is moved aside byte for byte, what it held intact is kept, the
// rest comes from the first-run values, and the next start finds a clean file.
TEST_F(SettingsFaults, DamagedFilesAreMovedAsideAndTheUserToldWhere) {
    // A fixed seed gives the same 10 MiB of noise (10 << 20 bytes) on every run.
    std::mt19937 random(7);
    std::string noise(10u << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* name;
        std::string text;
        // When false, the test expects DevicesMuted to come back as the first-run "No".
        bool keepsMuted;  // DevicesMuted "Yes" survives
    };
    // The 45-byte cut of kSaved ends inside the third key's name, so the DevicesMuted and SfbIndex
    // pairs before it are whole.
    const Case cases[] = {
        {"truncated", kSaved.substr(0, 45), true},
        {"10 MB of random bytes", noise, false},
        {"invalid UTF-8 inside a value",
         R"({"DevicesMuted": "Yes", "NameplateText": "Ren)"
         "\xE9\xFF"
         R"("})",
         true},
        {"top-level array", R"(["DevicesMuted", "Yes"])", false},
        {"one missing comma", R"({"DevicesMuted": "Yes" "SfbIndex": "1"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole settings folder keeps each case from seeing the copies left by the
        // case before.
        fs::remove_all(file().parent_path());
        alerts.clear();
        writeText(file(), c.text);
        open();
        EXPECT_EQ(alertKeys(), std::vector<std::string>{"settings-movedAside"});
        const auto copies = besideFile(".corrupt-");
        // Exactly one copy must exist, and it must hold the damaged bytes unchanged.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(alerts.messages().at(0).find(copies[0].string()), std::string::npos) << "names the copy";
        EXPECT_EQ(readText(copies[0]), c.text);
        EXPECT_NE(log().find("moved aside to " + copies[0].string()), std::string::npos);
        EXPECT_EQ(settings->read(PlainKey::DevicesMuted), c.keepsMuted ? "Yes" : "No");
        // Keys the damaged file did not supply are filled from the first-run values.
        EXPECT_TRUE(settings->read(PlainKey::ConfigureOptionsFrequency).has_value()) << "filled in";
        change();
        settings.reset();
        // The reopened store has no alerts installed, so the count below still reflects only what
        // the first store raised; the timed save in change() added none.
        ConfigurationSettings again(file());
        EXPECT_EQ(again.read(PlainKey::NameplateText), "changed");
        EXPECT_EQ(again.read(PlainKey::DevicesMuted), c.keepsMuted ? "Yes" : "No");
        // Reopening makes no second copy, which shows the rewritten file parses.
        EXPECT_EQ(besideFile(".corrupt-").size(), 1u) << "the rewritten file reads cleanly";
        EXPECT_EQ(alertKeys().size(), 1u);
    }
}

TEST_F(SettingsFaults, AnUnreadableFileIsMovedAsideNotTakenForAFirstRun) {
    writeText(file(), kSaved);
    ::chmod(file().c_str(), 0);
    WithoutPermissionOverride asUser;
    if (std::ifstream(file())) GTEST_SKIP() << "this account reads files whatever their permissions";
    open();
    EXPECT_EQ(alertKeys(), std::vector<std::string>{"settings-movedAside"});
    const auto copies = besideFile(".corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    ::chmod(copies[0].c_str(), 0600);
    EXPECT_EQ(readText(copies[0]), kSaved) << "nothing saved is lost";
    EXPECT_NE(log().find("cannot be read (Permission denied)"), std::string::npos);
    change();
    // No pending changes after the timed save shows the store wrote a new file rather than giving
    // up.
    EXPECT_FALSE(settings->hasPendingChanges()) << "the run saves again";
    EXPECT_NE(readText(file()).find("changed"), std::string::npos);
}

TEST_F(SettingsFaults, AFailedWriteIsToldOnceAndTriedAgain) {
    writeText(file(), kSaved);
    ::chmod(file().parent_path().c_str(), 0500);
    {
        WithoutPermissionOverride asUser;
        const fs::path probe = file().parent_path() / "probe";
        // A probe file that can be created means permissions are not enforced for this account; it
        // is removed so it leaves nothing behind.
        if (std::ofstream(probe)) {
            fs::remove(probe);
            GTEST_SKIP() << "this account writes into read-only folders";
        }
        open();
        EXPECT_EQ(settings->read(PlainKey::DevicesMuted), "Yes");
        // The timed save in change() fails once, then a second store followed by an explicit flush
        // fails again; the recorder must still hold only one alert.
        change();
        settings->store(PlainKey::NameplateText, "changed again");
        EXPECT_FALSE(settings->flush());
        loop.runPending();
        EXPECT_EQ(alertKeys(), std::vector<std::string>{"settings-notWritten"}) << "the first failure only";
        EXPECT_NE(alerts.messages().at(0).find("Permission denied"), std::string::npos);
        EXPECT_NE(log().find("cannot"), std::string::npos);
        // The failed changes stay pending, which is what lets a later save retry them.
        EXPECT_TRUE(settings->hasPendingChanges());
        EXPECT_EQ(readText(file()), kSaved) << "the saved file is untouched";
    }
    ::chmod(file().parent_path().c_str(), 0700);
    settings.reset();  // the quit writes what is pending
    ConfigurationSettings again(file());
    EXPECT_EQ(again.read(PlainKey::NameplateText), "changed again");
    EXPECT_EQ(again.read(PlainKey::DevicesMuted), "Yes");
}

TEST_F(SettingsFaults, ALinkIsWrittenThroughToItsTarget) {
    // The real file lives in another folder and the settings path is a link to it.
    const fs::path target = dir() / "dotfiles" / "signalcast.json";
    writeText(target, kSaved);
    fs::create_directories(file().parent_path());
    fs::create_symlink(target, file());
    open();
    EXPECT_EQ(settings->read(PlainKey::DevicesMuted), "Yes");
    change();
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(fs::is_symlink(file())) << "the link stays a link";
    EXPECT_NE(readText(target).find("changed"), std::string::npos);
    EXPECT_TRUE(besideFile(".tmp-").empty());
    // The only entry left in the target's folder is the target itself.
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(e.path(), target) << "no temporary file left in the target's folder";

    // A damaged target is moved aside beside the target; the link still names the new file.
    settings.reset();
    // An object cut off after its first pair counts as damaged.
    writeText(target, "{\"DevicesMuted\": \"Yes\",");
    open();
    EXPECT_EQ(alertKeys(), std::vector<std::string>{"settings-movedAside"});
    // The alert names the target's folder, where the copy was put, not the link's folder.
    EXPECT_NE(alerts.messages().at(0).find((dir() / "dotfiles").string()), std::string::npos);
    change();
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_NE(readText(target).find("changed"), std::string::npos);
}

TEST_F(SettingsFaults, ADanglingLinkIsAnErrorAndNeverReplaced) {
    fs::create_directories(file().parent_path());
    const fs::path missing = dir() / "unmounted" / "signalcast.json";
    // The link points into a folder that does not exist.
    fs::create_symlink(missing, file());
    open();
    EXPECT_EQ(alertKeys(), std::vector<std::string>{"settings-notRead"});
    EXPECT_NE(log().find("link to a file that cannot be reached"), std::string::npos);
    EXPECT_TRUE(settings->read(PlainKey::ApplicationRunningFirstTime).has_value()) << "runs on the defaults";
    change();
    // The store refuses to write rather than replace the link or create its missing target.
    EXPECT_FALSE(settings->flush());
    settings.reset();
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), missing);
    EXPECT_FALSE(fs::exists(missing));
    // Only the reading alert was recorded; the failed timed save and flush raised no second one.
    EXPECT_EQ(alertKeys().size(), 1u);
}

TEST_F(SettingsFaults, TemporaryFilesOfAnInterruptedWriteAreRemoved) {
    writeText(file(), kSaved);
    // A suffix shaped like the store's own temporaries, which should be removed on open; the
    // "keep-me" name does not match and must survive.
    const fs::path stale = file().string() + ".tmp-Ab12Cd";
    const fs::path notOurs = file().string() + ".tmp-keep-me";
    writeText(stale, "{\"NameplateText\": \"a full copy\"}");
    writeText(notOurs, "x");
    open();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_NE(log().find("removed the temporary file " + stale.string()), std::string::npos);
    // The stale temporary's contents never replace the saved value "Ann", and its cleanup raises
    // no alert.
    EXPECT_EQ(settings->read(PlainKey::NameplateText), "Ann");
    EXPECT_TRUE(alerts.messages().empty());
}

// A full disk: a small file system of its own in a child's private mount table.
TEST_F(SettingsFaults, AFullDiskKeepsTheSavedFileAndTellsTheUser) {
    const fs::path mount = dir() / "small";
    fs::create_directories(mount);
    // The work runs in a forked child so the private mount table and tmpfs never reach the test
    // process; the child reports through its exit status, with 77 meaning "cannot set up".
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child first gets its own mount namespace, then marks every mount private recursively
        // so the new mount does not propagate back, then mounts a 64 KiB tmpfs.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        const fs::path path = mount / "settings.json";
        writeText(path, kSaved);
        // 128 KiB cannot fit in 64 KiB, so this write stops once the file system is full.
        writeText(mount / "filler", std::string(128u << 10, 'x'));  // fills the rest
        VirtualClock c;
        ManualMainLoop l(c);
        RecordingAlerts a(&l);
        // Each failed check sets its own bit, so one exit status can report several of them.
        int failures = 0;
        {
            ConfigurationSettings s(path, &l);
            SettingsProblemAlerts::install(s, l, a, [](std::string_view k) { return std::string(k); });
            // A 16 KiB value cannot be saved while the file system is full.
            s.store(PlainKey::NameplateText, std::string(16u << 10, 'y'));
            l.advance(ConfigurationSettings::kSaveDelay);
            if (s.flush()) failures |= 1;
            l.runPending();
            const auto shown = a.messages();
            if (shown.size() != 1 || !shown[0].starts_with("settings-notWritten") ||
                shown[0].find("No space left on device") == std::string::npos)
                failures |= 2;
            if (readText(path) != kSaved) failures |= 4;
            // Deleting the filler frees room, so the next flush should write the still-pending
            // value.
            fs::remove(mount / "filler");
            if (!s.flush()) failures |= 8;  // tried again once there is room
        }
        if (ConfigurationSettings(path).read(PlainKey::NameplateText) != std::string(16u << 10, 'y'))
            failures |= 16;
        // Only the settings file may remain, with no temporary left behind.
        for (const auto& e : fs::directory_iterator(mount))
            if (e.path().filename() != "settings.json") failures |= 32;
        ::umount(mount.c_str());
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 77 means the child could not create the small file system, so the test is skipped
    // rather than failed.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount table for a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): 1 flush succeeded, 2 alert, 4 saved file "
                                         "changed, 8 no retry, 16 value lost, 32 temporary file left";
}

// A program that stores and flushes, killed at random moments: the file is always whole, and the
// next start leaves no temporary file behind.
TEST_F(SettingsFaults, KilledWritersNeverLeaveAHalfFile) {
    // A fixed seed gives the same 40 kill delays on every run.
    std::mt19937 random(11);
    for (int run = 0; run < 40; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never returns: it keeps storing the first 200 catalogue keys with a rising
        // counter and flushing until it is killed.
        if (child == 0) {
            ConfigurationSettings s(file());
            for (std::uint64_t n = 0;; ++n) {
                for (std::size_t i = 0; i < 200; ++i) s.store(*Key::fromIndex(i), std::to_string(n));
                s.flush();
            }
        }
        ::usleep(1000 + random() % 20000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The file is not removed between runs, so each later run checks whatever the most recent
        // killed writer left.
        if (!fs::exists(file())) continue;  // killed before the first write
        const std::string text = readText(file());
        ASSERT_FALSE(text.empty()) << "run " << run;
        ASSERT_TRUE(nlohmann::json::accept(text)) << "run " << run << " left a half file";
        const auto parsed = nlohmann::json::parse(text);
        // Every write stores the same 200 keys into a file that started empty, so a whole file
        // holds exactly 200 entries.
        ASSERT_EQ(parsed.size(), 200u);
        // Opening a store is what clears leftover temporaries; the checks after it depend on that.
        ConfigurationSettings next(file());
        EXPECT_TRUE(besideFile(".tmp-").empty()) << "run " << run;
        EXPECT_TRUE(besideFile(".corrupt-").empty()) << "run " << run;
    }
}

}  // namespace
