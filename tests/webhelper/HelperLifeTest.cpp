// The helper program never outlives the program that started it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/Patience.h"
#include "support/ProcessStat.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid) {
    const auto stat = ProcessStat::Of(pid);
    return !stat || stat->ended();
}

bool EndsWithin(pid_t pid, std::chrono::seconds bound) {
    for (auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
        if (Ended(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return Ended(pid);
}

// While it lives, this process is the parent of its orphaned descendants (it reaps only those it
// waits for).
class ScopedSubreaper {
public:
    ScopedSubreaper() {
        ::prctl(PR_GET_CHILD_SUBREAPER, &before_);
        set_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    }
    ~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, before_); }
    ScopedSubreaper(const ScopedSubreaper&) = delete;
    ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;

    bool set() const { return set_; }

private:
    int before_ = 0;
    bool set_ = false;
};

// A stand-in for the program: a shell that starts the helper naming itself (or another process)
// as the parent, reports the helper's pid and waits. This test keeps the helper's stdin open, so
// only the parent's end can end it.
// The helper's id stays its own until the test reaps the helper: the stand-in waits as `sleep`,
// which reaps no child, and its helper starts only once it is that `sleep` (or gone); once the
// stand-in is killed, this process, a subreaper, is the helper's parent. So the id goes to no
// other process while the test reads the helper's stat or kills it.
TEST(HelperLifeTest, TheHelperEndsWithItsParentAndRefusesAParentThatIsGone) {
    const ScopedSubreaper subreaper;
    ASSERT_TRUE(subreaper.set());
    const struct {
        const char* name;
        const char* parentArgument;  // what the stand-in passes as --parent
        bool killParent;
    } cases[] = {
        {"parent killed", "$$", true},
        {"parent gone before the start", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int report[2];
        int input[2];
        ASSERT_EQ(::pipe(report), 0);
        ASSERT_EQ(::pipe(input), 0);
        // The stand-in gets the helper's input on fd 10 and the report pipe on fd 11 (above any
        // pipe end, so the two moves cannot overwrite each other).
        const std::string script =
            std::string(
                "{ while [ \"$(cat /proc/$$/comm 2>/dev/null)\" = bash ]; do sleep 0.01; done; exec \"") +
            SIGNALCAST_WEB_HELPER + "\" --parent " + c.parentArgument +
            "; } <&10 10<&- 11>&- & echo $! >&11; exec sleep 60 11>&- 10<&-";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 10);
        posix_spawn_file_actions_adddup2(&actions, report[1], 11);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        char sh[] = "/bin/bash";
        char dashC[] = "-c";
        std::string body = script;
        char* argv[] = {sh, dashC, body.data(), nullptr};
        pid_t parent = -1;
        ASSERT_EQ(::posix_spawn(&parent, "/bin/bash", &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        ::close(input[0]);
        char text[32] = {};
        ASSERT_GT(::read(report[0], text, sizeof text - 1), 0);
        ::close(report[0]);
        const pid_t helper = static_cast<pid_t>(std::stol(text));
        if (c.killParent) {
            std::this_thread::sleep_for(300ms);  // well started
            EXPECT_FALSE(Ended(helper)) << "the helper ended while its parent lived";
            ::kill(parent, SIGKILL);
        }
        EXPECT_TRUE(EndsWithin(helper, kPatience));
        ::kill(helper, SIGKILL);
        ::kill(parent, SIGKILL);
        ::waitpid(parent, nullptr, 0);
        EXPECT_EQ(::waitpid(helper, nullptr, 0), helper) << "the helper was reaped by another process";
        ::close(input[1]);
    }
}

}  // namespace
