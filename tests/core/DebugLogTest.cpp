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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/DebugLog.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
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

class DebugLogTest : public ::testing::Test {
protected:
    TempFolder root;
    DebugLog log{root / "OrventConnect"};

    void launch() {
        log.DeleteLogFile();
        log.CreateLogFile();
    }
};

TEST_F(DebugLogTest, EachMessageIsItsTextAndOneLineFeed) {
    launch();
    EXPECT_EQ(contents(log.logFile()), "");
    log.WriteToLogFile("x");
    EXPECT_EQ(contents(log.logFile()), "x\n");
    log.WriteToLogFile("ends in a break\n");
    log.WriteToLogFile("");
    log.WriteToLogFile("caf\xC3\xA9");
    EXPECT_EQ(contents(log.logFile()), "x\nends in a break\n\n\ncaf\xC3\xA9\n");
}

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

TEST_F(DebugLogTest, MessagesBeforeTheLaunchAreHeldForTheFreshLog) {
    launch();
    log.WriteToLogFile("last run");
    log.holdMessages();
    log.WriteToLogFile("settings: moved aside");
    EXPECT_EQ(contents(log.logFile()), "last run\n") << "held, not written into the old log";
    launch();
    log.WriteToLogFile("launched");
    EXPECT_EQ(contents(log.logFile()), "settings: moved aside\nlaunched\n");
    launch();
    EXPECT_EQ(contents(log.logFile()), "") << "held once only";
}

// A pipe at the log's path, with or without a reader, must never hold up the application.
TEST_F(DebugLogTest, APipeAtThePathIsLeftAloneAndNothingBlocks) {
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
        const bool done = started.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!done) {
            // Let the stuck writer go before failing.
            const int unblock = ::open(log.logFile().c_str(), O_RDONLY | O_NONBLOCK);
            started.wait();
            ::close(unblock);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(done) << "the log blocked on a pipe";
        struct stat st {};
        ASSERT_EQ(::lstat(log.logFile().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left alone";
        if (reader >= 0) {
            char buf[16];
            EXPECT_LT(::read(reader, buf, sizeof buf), 1) << "nothing was written into the pipe";
            ::close(reader);
        }
        EXPECT_NE(said.find("is not a regular file"), std::string::npos);
        EXPECT_EQ(said.find("is not a regular file"), said.rfind("is not a regular file")) << "said once";
    }
}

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

TEST_F(DebugLogTest, ALogDeletedWhileRunningIsCreatedAgain) {
    launch();
    log.WriteToLogFile("before");
    fs::remove_all(log.logFolder());
    EXPECT_FALSE(log.CheckIfLogFileExists());
    log.WriteToLogFile("after");
    EXPECT_EQ(contents(log.logFile()), "after\n");

    // A message before any launch creates the folder and the file too.
    DebugLog fresh(root / "later" / "OrventConnect");
    fresh.WriteToLogFile("early");
    EXPECT_EQ(contents(fresh.logFile()), "early\n");
}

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

    std::istringstream in(contents(log.logFile()));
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

TEST_F(DebugLogTest, AFolderThatCannotBeMadeGoesToTheSystemLog) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    ScopedProcessWide<SystemLog> install(systemLog);
    std::ofstream(root / "plain-file") << "x";
    DebugLog blocked(root / "plain-file" / "OrventConnect");
    blocked.WriteToLogFile("lost");
    EXPECT_FALSE(blocked.CheckIfLogFileExists());
    ASSERT_EQ(systemLog->lines().size(), 1u);
    EXPECT_EQ(systemLog->lines()[0],
              "Error: Create folder failed " + (root / "plain-file" / "OrventConnect").string());
}

TEST_F(DebugLogTest, DeleteLeavesAFolderOfTheSameNameAlone) {
    fs::create_directories(log.logFile());
    log.DeleteLogFile();
    EXPECT_TRUE(fs::is_directory(log.logFile()));
}

TEST(DebugLogFolder, FollowsXdgDataHome) {
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/me", "/home/me", "/data/me/OrventConnect/OcDebugLog.txt"},
        {nullptr, "/home/me", "/home/me/.local/share/OrventConnect/OcDebugLog.txt"},
        {"", "/home/me", "/home/me/.local/share/OrventConnect/OcDebugLog.txt"},
        {"relative/dir", "/home/me", "/home/me/.local/share/OrventConnect/OcDebugLog.txt"},
        // Without a home in the environment: the password database, never a shared folder.
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
    };
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        const fs::path expected = c.expected
                                      ? fs::path(c.expected)
                                      : fs::path(me->pw_dir) / ".local/share/OrventConnect/OcDebugLog.txt";
        EXPECT_EQ(DebugLog().logFile(), expected)
            << (c.xdg ? c.xdg : "<unset>") << " " << (c.home ? c.home : "<unset>");
    }
    // The shared log of a test program sits in its private data folder.
    EXPECT_EQ(sharedDebugLog().logFile(),
              fs::path(std::getenv("XDG_DATA_HOME")) / "OrventConnect" / "OcDebugLog.txt");
}

}  // namespace
