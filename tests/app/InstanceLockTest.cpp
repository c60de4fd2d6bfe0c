#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(InstanceLockTest, ALinkOrFolderAtThePathIsNoLock) {
    TempFolder folder;
    fs::create_symlink(folder / "elsewhere", folder / "link.lock");
    fs::create_directory(folder / "folder.lock");
    for (const char* name : {"link.lock", "folder.lock"}) {
        InstanceLock lock(folder / name);
        EXPECT_EQ(lock.acquire(), InstanceLock::Result::Unavailable) << name;
        EXPECT_NE(lock.problem().find(name), std::string::npos) << lock.problem();
    }
    EXPECT_FALSE(fs::exists(folder / "elsewhere")) << "the link was not followed";
}

TEST(InstanceLockTest, TheLockLivesInTheRuntimeFolderOrAPrivateOneUnderTmp) {
    TempFolder tmp;
    const fs::path mine = tmp / ("signalcast-" + std::to_string(::geteuid()));
    std::string problem;
    EXPECT_EQ(InstanceLock::lockFileIn("/run/user/7", tmp.path(), &problem), "/run/user/7/signalcast.lock");
    EXPECT_FALSE(fs::exists(mine));

    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative"}) {
        EXPECT_EQ(InstanceLock::lockFileIn(runtime, tmp.path(), &problem), mine / "signalcast.lock")
            << (runtime ? runtime : "<unset>");
        struct stat st {};
        ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    // A folder others may enter, or a link in its place, could be someone else's: no lock there.
    fs::permissions(mine, fs::perms(0755));
    EXPECT_EQ(InstanceLock::lockFileIn(nullptr, tmp.path(), &problem), fs::path());
    EXPECT_NE(problem.find("not a private folder"), std::string::npos) << problem;
    fs::remove(mine);
    fs::create_directory(tmp / "other");
    fs::permissions(tmp / "other", fs::perms(0700));
    fs::create_directory_symlink(tmp / "other", mine);
    problem.clear();
    EXPECT_EQ(InstanceLock::lockFileIn(nullptr, tmp.path(), &problem), fs::path());
    EXPECT_NE(problem.find("not a private folder"), std::string::npos) << problem;
}

}  // namespace
