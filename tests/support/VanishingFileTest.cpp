// Another process's /proc files fail to read once it has been reaped, even when they were opened
// before; a test that reads them must take that for "gone", not die of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/TempFolder.h"
#include "support/VanishingFile.h"

namespace {

// A child that waits to be killed.
pid_t StartWaitingChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    return child;
}

std::filesystem::path StatOf(pid_t pid) { return "/proc/" + std::to_string(pid) + "/stat"; }

TEST(VanishingFileTest, AFileThatCannotBeOpenedOrReadGivesAnEmptyText) {
    TempFolder folder;
    pid_t child = -1;
    const struct {
        const char* name;
        std::function<std::filesystem::path()> path;
        std::function<void()> afterTheOpen;
    } cases[] = {
        {"a folder (it opens, and every read fails with EISDIR)", [&] { return folder.path(); }, [] {}},
        {"a path with nothing there", [&] { return folder.path() / "none"; }, [] {}},
        {"the stat of a child killed and reaped after the open (reads fail with ESRCH)",
         [&] {
             child = StartWaitingChild();
             return StatOf(child);
         },
         [&] {
             ::kill(child, SIGKILL);
             ::waitpid(child, nullptr, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = c.path();
        ASSERT_FALSE(path.empty());
        VanishingFile file(path);
        c.afterTheOpen();
        EXPECT_EQ(file.text(), "");
        EXPECT_EQ(VanishingFile::TextOf(path), "");
    }
}

TEST(VanishingFileTest, ALivingProcessesFileGivesItsWholeText) {
    const pid_t child = StartWaitingChild();
    ASSERT_GT(child, 0);
    const std::string stat = VanishingFile::TextOf(StatOf(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(stat.rfind(std::to_string(child) + " (", 0), 0u) << stat;
    EXPECT_EQ(stat.back(), '\n') << stat;
}

}  // namespace
