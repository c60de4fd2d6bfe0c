// The child that runs a bounded piece of work: what it answers when the work returns, never
// returns, or ends in a way the parent cannot learn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "support/MemoryBoundedChild.h"
#include "support/Patience.h"

namespace {

using namespace std::chrono_literals;

// Ignoring SIGCHLD has the kernel collect every child of the process at once, so that waitpid
// finds none: a stand-in for a child that something else collected.
class ChildrenCollectedElsewhere {
public:
    ChildrenCollectedElsewhere() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGCHLD, &ignore, &previous_);
    }
    ~ChildrenCollectedElsewhere() { ::sigaction(SIGCHLD, &previous_, nullptr); }
    ChildrenCollectedElsewhere(const ChildrenCollectedElsewhere&) = delete;
    ChildrenCollectedElsewhere& operator=(const ChildrenCollectedElsewhere&) = delete;

private:
    struct sigaction previous_ {};
};

TEST(MemoryBoundedChild, AnEndTheParentCannotSeeOrThatNeverComesIsAFailure) {
    if (!MemoryBoundedChild::kBounded) GTEST_SKIP() << "sanitizer builds run the work in this process";
    const struct {
        const char* name;
        std::function<std::string()> work;
        bool collectedElsewhere;
        std::chrono::milliseconds deadline;
        bool finished;
        std::string text;  // how the outcome's text begins
    } cases[] = {
        {"returns", [] { return std::string("done"); }, false, kPatience, true, "done"},
        // Work that never returns needs no patience: any deadline ends it.
        {"never returns",
         [] {
             for (;;) ::pause();
             return std::string();
         },
         false, 300ms, false, "the child did not end within 300 ms and was killed"},
        {"collected elsewhere", [] { return std::string("done"); }, true, kPatience, false,
         "how the child ended is unknown (waitpid: No child processes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ChildrenCollectedElsewhere> collector;
        if (c.collectedElsewhere) collector.emplace();
        const auto outcome = MemoryBoundedChild::run(16, c.work, c.deadline);
        EXPECT_EQ(outcome.finished, c.finished) << outcome.text;
        EXPECT_THAT(outcome.text, ::testing::StartsWith(c.text));
    }
}

}  // namespace
