/*
 * Tests DebugLog, which writes time-stamped lines to OcDebugLog.txt in a per-user state folder. A
 * launch is DeleteLogFile followed by CreateLogFile, and each launch starts an empty owner-only
 * file. Messages can be held and flushed into the next launch's file. A FIFO at the path is left
 * alone, looser permissions are tightened, and a deleted log is made again. Lines from many
 * threads stay whole. A folder that cannot be made is reported to the installed SystemLog, and a
 * size cap moves a full log to ".1". Other tests check how the folder is found from
 * XDG_STATE_HOME, HOME or the password database.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/DebugLog.h"
#include "support/DebugLogText.h"
#include "support/Patience.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Reads the raw bytes, time stamps included. messages is used where only the message text matters.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stamp "YYYY-MM-DD HH:MM:SS.mmm " is 10 + 1 + 12 + 1 = 24 characters, which is why the text
// starts at offset 24 below.
const std::regex kStamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");

std::string messages(const fs::path& p) { return DebugLogMessages(p); }

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The destructor puts back the saved value, or unsets the
    // variable if there was none. name_ keeps only the pointer, so the name must outlive the
    // object, as the string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets its own temporary root. launch mimics an application start: delete, then create.
class DebugLogTest : public ::testing::Test {
protected:
    TempFolder root;
    DebugLog log{root / "signalcast"};

    void launch() {
        log.DeleteLogFile();
        log.CreateLogFile();
    }
};

// An empty message still gives a lone line feed. UTF-8 bytes pass through unchanged.
TEST_F(DebugLogTest, EachMessageIsItsTextAndOneLineFeed) {
    launch();
    EXPECT_EQ(contents(log.logFile()), "");
    log.WriteToLogFile("x");
    EXPECT_EQ(messages(log.logFile()), "x\n");
    log.WriteToLogFile("ends in a break");
    log.WriteToLogFile("");
    log.WriteToLogFile("caf\xC3\xA9");
    EXPECT_EQ(messages(log.logFile()), "x\nends in a break\n\ncaf\xC3\xA9\n");
}

// Far from UTC, so a stamp in UTC time would show another hour.
TEST_F(DebugLogTest, EachLineStartsWithALocalTimeStampInMilliseconds) {
    ScopedEnv zone("TZ", "XYZ-13");
    ::tzset();
    // Formats the current local date and hour. It is taken before and after the write, so a write
    // that crosses an hour boundary still matches one of them.
    const auto hour = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char text[20];
        std::strftime(text, sizeof text, "%Y-%m-%d %H", &local);
        return std::string(text);
    };
    launch();
    const std::string before = hour();
    log.WriteToLogFile("stamped");
    const std::string after = hour();
    const std::string line = contents(log.logFile());
    EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
    EXPECT_TRUE(line.rfind(before, 0) == 0 || line.rfind(after, 0) == 0) << line << " at " << before;
    EXPECT_EQ(line.substr(24), "stamped\n");
}

// A second launch empties the log written by the first. The file must be 0600 and its folder 0700.
TEST_F(DebugLogTest, EveryLaunchStartsAnEmptyOwnerOnlyLog) {
    launch();
    log.WriteToLogFile("first run");
    launch();
    EXPECT_TRUE(log.CheckIfLogFileExists());
    EXPECT_EQ(contents(log.logFile()), "");

    struct stat st {};
    ASSERT_EQ(::stat(log.logFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(log.logFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
}

// Held messages skip the current log. The next launch writes them before its own lines, and the
// launch after that starts empty again.
TEST_F(DebugLogTest, MessagesBeforeTheLaunchAreHeldForTheFreshLog) {
    launch();
    log.WriteToLogFile("last run");
    log.holdMessages();
    log.WriteToLogFile("settings: moved aside");
    EXPECT_EQ(messages(log.logFile()), "last run\n") << "held, not written into the old log";
    launch();
    log.WriteToLogFile("launched");
    EXPECT_EQ(messages(log.logFile()), "settings: moved aside\nlaunched\n");
    launch();
    EXPECT_EQ(contents(log.logFile()), "") << "held once only";
}

// A pipe at the log's path, with or without a reader, must never hold up the application.
TEST_F(DebugLogTest, APipeAtThePathIsLeftAloneAndNothingBlocks) {
    // Runs once without a reader and once with one. The reader is opened non-blocking so that
    // opening a FIFO with no writer does not stall the test itself.
    for (const bool withReader : {false, true}) {
        SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
        fs::remove_all(log.logFolder());
        fs::create_directories(log.logFolder());
        ASSERT_EQ(::mkfifo(log.logFile().c_str(), 0600), 0);
        const int reader = withReader ? ::open(log.logFile().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        DebugLog fresh(log.logFolder());
        ::testing::internal::CaptureStderr();
        auto started = std::async(std::launch::async, [&fresh] {
            fresh.DeleteLogFile();
            fresh.CreateLogFile();
            for (int i = 0; i < 100; ++i) fresh.WriteToLogFile(std::string(1000, 'x'));
        });
        // If the work has not finished within kPatience, a writer is taken to be stuck in open. A
        // non-blocking reader lets that open return, so the thread can be joined before the
        // failure is reported.
        const bool done = started.wait_for(kPatience) == std::future_status::ready;
        if (!done) {
            // Let the stuck writer go before failing.
            const int unblock = ::open(log.logFile().c_str(), O_RDONLY | O_NONBLOCK);
            started.wait();
            ::close(unblock);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(done) << "the log blocked on a pipe";
        struct stat st {};
        // lstat checks the path itself: DeleteLogFile must neither remove the FIFO nor replace it.
        ASSERT_EQ(::lstat(log.logFile().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left alone";
        if (reader >= 0) {
            char buf[16];
            // A read gives 0 or -1 when the pipe is empty. One byte or more would mean a message
            // went into the pipe.
            EXPECT_LT(::read(reader, buf, sizeof buf), 1) << "nothing was written into the pipe";
            ::close(reader);
        }
        EXPECT_NE(said.find("is not a regular file"), std::string::npos);
        // The warning appears once, even though delete, create and 100 writes all meet the FIFO.
        EXPECT_EQ(said.find("is not a regular file"), said.rfind("is not a regular file")) << "said once";
    }
}

// Both a write and a create must narrow an existing 0644 log to 0600 without truncating it. The
// old first line must still be there.
TEST_F(DebugLogTest, AnExistingLogOpenToOthersIsMadeOwnerOnly) {
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"write", [&] { log.WriteToLogFile("new"); }},
        {"create", [&] { log.CreateLogFile(); }},
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        fs::create_directories(log.logFolder());
        std::ofstream(log.logFile()) << "old\n";
        fs::permissions(log.logFile(), fs::perms(0644));
        entry();
        struct stat st {};
        ASSERT_EQ(::stat(log.logFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(contents(log.logFile()).substr(0, 4), "old\n");
    }
}

// The log folder is removed mid-run. The next write makes the folder and file again and holds only
// the new line.
TEST_F(DebugLogTest, ALogDeletedWhileRunningIsCreatedAgain) {
    launch();
    log.WriteToLogFile("before");
    fs::remove_all(log.logFolder());
    EXPECT_FALSE(log.CheckIfLogFileExists());
    log.WriteToLogFile("after");
    EXPECT_EQ(messages(log.logFile()), "after\n");

    // A message before any launch creates the folder and the file too.
    DebugLog fresh(root / "later" / "signalcast");
    fresh.WriteToLogFile("early");
    EXPECT_EQ(messages(fresh.logFile()), "early\n");
}

// Eight threads each write 400 lines. Every line must parse as its thread, its index and the whole
// 300-dot padding, which %d leaves in place because it stops at the first dot. Each thread's
// indexes must appear in order, and there must be 3200 lines.
TEST_F(DebugLogTest, LinesFromManyThreadsNeverInterleave) {
    launch();
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    const std::string padding(300, '.');
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                log.WriteToLogFile("t" + std::to_string(t) + " " + std::to_string(i) + padding);
        });
    }
    for (auto& w : writers) w.join();

    std::istringstream in(messages(log.logFile()));
    std::string line;
    std::vector<int> next(kThreads, 0);
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        int t = -1;
        int i = -1;
        char rest[400] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "t%d %d%399s", &t, &i, rest), 3) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(std::string(rest), padding) << line;
        EXPECT_EQ(i, next[t]++) << "thread " << t << " lines out of order";
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// The folder would have to sit under a regular file. The message is lost, no log exists, and
// exactly one error line naming the folder reaches the installed system log.
TEST_F(DebugLogTest, AFolderThatCannotBeMadeGoesToTheSystemLog) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    ScopedProcessWide<SystemLog> install(systemLog);
    std::ofstream(root / "plain-file") << "x";
    DebugLog blocked(root / "plain-file" / "signalcast");
    blocked.WriteToLogFile("lost");
    EXPECT_FALSE(blocked.CheckIfLogFileExists());
    ASSERT_EQ(systemLog->lines().size(), 1u);
    EXPECT_EQ(systemLog->lines()[0],
              "Error: Create folder failed " + (root / "plain-file" / "signalcast").string());
}

// A log that would pass its cap moves to ".1" (replacing the one before) and a fresh file starts;
// the next launch starts without either.
TEST_F(DebugLogTest, AFullLogMovesAsideOnceAndAFreshOneStarts) {
    constexpr std::uintmax_t kCap = 2000;
    // A second DebugLog on the same folder with a 2000-byte cap.
    DebugLog capped(log.logFolder(), kCap);
    capped.DeleteLogFile();
    capped.CreateLogFile();
    const std::string padding(75, '.');
    constexpr int kLines = 60;  // about 6000 bytes: past the cap twice over
    for (int i = 0; i < kLines; ++i) capped.WriteToLogFile("line " + std::to_string(i) + padding);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(log.logFolder()))
        names.insert(entry.path().filename().string());
    // Only the current file and one ".1" remain after several rotations, so each rotation replaced
    // the older ".1".
    EXPECT_EQ(names, (std::set<std::string>{"OcDebugLog.txt", "OcDebugLog.txt.1"}));
    for (const fs::path& file : {capped.logFile(), capped.previousLogFile()}) {
        EXPECT_LE(fs::file_size(file), kCap) << file;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    // Nothing lost at the seam: the fresh log goes on where the one moved aside ends.
    const std::string previous = messages(capped.previousLogFile());
    const std::string current = messages(capped.logFile());
    EXPECT_EQ(current.substr(current.rfind("line ")), "line " + std::to_string(kLines - 1) + padding + "\n");
    const int lastMoved = std::stoi(previous.substr(previous.rfind("line ") + 5));
    EXPECT_EQ(current.rfind("line " + std::to_string(lastMoved + 1) + ".", 0), 0u) << current.substr(0, 40);

    // One line longer than the cap still goes into an empty log.
    capped.DeleteLogFile();
    capped.CreateLogFile();
    // An empty log takes one line longer than the cap whole, without rotating. The launch just
    // before it removed the ".1" file.
    capped.WriteToLogFile(std::string(kCap + 10, 'x'));
    EXPECT_EQ(messages(capped.logFile()), std::string(kCap + 10, 'x') + "\n");
    EXPECT_FALSE(fs::exists(capped.previousLogFile())) << "a new launch drops the moved-aside log";
}

// A directory at the log file's path survives DeleteLogFile.
TEST_F(DebugLogTest, DeleteLeavesAFolderOfTheSameNameAlone) {
    fs::create_directories(log.logFile());
    log.DeleteLogFile();
    EXPECT_TRUE(fs::is_directory(log.logFile()));
}

// XDG_STATE_HOME is used only when it is set, non-empty and absolute. Otherwise HOME/.local/state
// is used. If HOME is unset or empty, the home folder comes from the password database for the
// current uid. Each case builds a fresh DebugLog, so the path is resolved under that case's
// environment.
TEST(DebugLogFolder, FollowsXdgStateHome) {
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/state/me", "/home/me", "/state/me/signalcast/OcDebugLog.txt"},
        {nullptr, "/home/me", "/home/me/.local/state/signalcast/OcDebugLog.txt"},
        {"", "/home/me", "/home/me/.local/state/signalcast/OcDebugLog.txt"},
        {"relative/dir", "/home/me", "/home/me/.local/state/signalcast/OcDebugLog.txt"},
        // Without a home in the environment: the password database, never a shared folder.
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
    };
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        const fs::path expected = c.expected
                                      ? fs::path(c.expected)
                                      : fs::path(me->pw_dir) / ".local/state/signalcast/OcDebugLog.txt";
        EXPECT_EQ(DebugLog().logFile(), expected)
            << (c.xdg ? c.xdg : "<unset>") << " " << (c.home ? c.home : "<unset>");
    }
    // The shared log of a test program sits in its private state folder.
    EXPECT_EQ(sharedDebugLog().logFile(),
              fs::path(std::getenv("XDG_STATE_HOME")) / "signalcast" / "OcDebugLog.txt");
}

}  // namespace
