// Another process's /proc files fail to read once it has been reaped, even when they were opened
// before; a test that reads them must take that for "gone", not die of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"
#include "support/VanishingFile.h"
#include "support/WaitingChild.h"

namespace {

std::filesystem::path StatOf(pid_t pid) { return "/proc/" + std::to_string(pid) + "/stat"; }

TEST(VanishingFileTest, AFileGivesItsWholeTextOrNoneWhenItCannotBeOpenedOrRead) {
    TempFolder folder;
    const std::string long_text(10000, 'x');  // more than one read takes
    std::ofstream(folder / "long") << long_text << "\nend";
    const struct {
        const char* name;
        std::filesystem::path path;
        std::string text;
    } cases[] = {
        {"a file longer than one read", folder / "long", long_text + "\nend"},
        {"a folder (it opens, and every read fails with EISDIR)", folder.path(), ""},
        {"a path with nothing there", folder / "none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VanishingFile::TextOf(c.path), c.text);
    }
}

TEST(VanishingFileTest, AProcessReapedAfterTheOpenGivesAnEmptyTextAndALivingOneItsStat) {
    const pid_t child = StartWaitingChild();
    ASSERT_GT(child, 0);
    const std::string living = VanishingFile::TextOf(StatOf(child));
    VanishingFile file(StatOf(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(file.text(), "") << "every read fails with ESRCH now";
    EXPECT_EQ(living.rfind(std::to_string(child) + " (", 0), 0u) << living;
    EXPECT_TRUE(living.ends_with('\n')) << living;
}

}  // namespace
