// A signal meant for a process the test does not reap reaches that process or none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProcessStat.h"
#include "support/SignalIfStill.h"
#include "support/WaitingChild.h"

namespace {

TEST(SignalIfStillTest, TheSignalGoesToTheProcessMeantOrToNone) {
    const struct {
        const char* name;
        bool reapedFirst;          // its id is free, or already another process's
        unsigned long long shift;  // added to the start time the caller knows it by
        bool sent;
    } cases[] = {
        {"still the process meant", false, 0, true},
        {"the id names a process started later", false, 1, false},
        {"ended and reaped", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = StartWaitingChild();
        ASSERT_GT(child, 0);
        const auto stat = ProcessStat::Of(child);
        ASSERT_TRUE(stat.has_value());
        EXPECT_EQ(stat->parent, ::getpid());
        EXPECT_FALSE(stat->ended());
        const auto still = [&, start = stat->startTicks + c.shift] {
            const auto now = ProcessStat::Of(child);
            return now && now->parent == ::getpid() && now->startTicks == start;
        };
        int status = 0;
        if (c.reapedFirst) {
            ::kill(child, SIGTERM);
            ::waitpid(child, &status, 0);
            EXPECT_FALSE(SignalIfStill(child, SIGKILL, still));
            continue;
        }
        EXPECT_EQ(SignalIfStill(child, SIGKILL, still), c.sent);
        ::kill(child, SIGTERM);  // comes second, so a SIGKILL sent above ends the child
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.sent ? SIGKILL : SIGTERM);
    }
}

}  // namespace
