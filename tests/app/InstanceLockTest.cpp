#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/InstanceLock.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Two opens of the lock file stand for two processes: flock conflicts between open files, not
// only between processes.
TEST(InstanceLockTest, TheSecondHolderFindsTheFirstUntilItGoes) {
    TempFolder folder;
    auto first = std::make_unique<InstanceLock>(folder / "signalcast.lock");
    ASSERT_EQ(first->acquire(), InstanceLock::Result::Acquired);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "signalcast.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    InstanceLock second(folder / "signalcast.lock");
    EXPECT_EQ(second.acquire(), InstanceLock::Result::HeldElsewhere);
    first.reset();
    EXPECT_EQ(second.acquire(), InstanceLock::Result::Acquired) << "the lock went with its holder";
}

// Nothing is made or locked behind a link, whether the link is the lock file or its folder.
TEST(InstanceLockTest, ALinkOrFolderAtThePathIsNoLock) {
    TempFolder folder;
    fs::create_directory(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere" / "file", folder / "link.lock");
    fs::create_directory(folder / "folder.lock");
    fs::create_directory_symlink(folder / "elsewhere", folder / "linked");
    const struct {
        fs::path file;
        const char* named;  // what the problem names
    } rows[] = {
        {"link.lock", "link.lock"}, {"folder.lock", "folder.lock"}, {"linked/signalcast.lock", "linked"}};
    for (const auto& row : rows) {
        InstanceLock lock(folder / row.file);
        EXPECT_EQ(lock.acquire(), InstanceLock::Result::Unavailable) << row.file;
        EXPECT_NE(lock.problem().find(row.named), std::string::npos) << lock.problem();
    }
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere")) << "no link was followed";
}

// Without a runtime folder the lock is always in the state folder: nothing under the shared tmp,
// which other users can add to and take from, decides where it is.
TEST(InstanceLockTest, TheLockLivesInTheRuntimeFolderElseInTheStateFolder) {
    TempFolder home;
    const fs::path state = home / ".local" / "state" / "signalcast";
    std::string problem;
    EXPECT_EQ(InstanceLock::lockFileIn("/run/user/7", state, &problem), "/run/user/7/signalcast.lock");
    EXPECT_FALSE(fs::exists(state));

    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative"}) {
        SCOPED_TRACE(runtime ? runtime : "<unset>");
        const fs::path file = InstanceLock::lockFileIn(runtime, state, &problem);
        EXPECT_EQ(file, state / "signalcast.lock") << problem;
        struct stat st {};
        ASSERT_EQ(::lstat(state.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        InstanceLock first(file), second(file);
        EXPECT_EQ(first.acquire(), InstanceLock::Result::Acquired);
        EXPECT_EQ(second.acquire(), InstanceLock::Result::HeldElsewhere);
    }

    // A state folder that cannot be made: no lock file, and why.
    std::ofstream(home / "file") << "x";
    problem.clear();
    EXPECT_EQ(InstanceLock::lockFileIn(nullptr, home / "file" / "signalcast", &problem), fs::path());
    EXPECT_NE(problem.find("file/signalcast"), std::string::npos) << problem;
}

}  // namespace
