#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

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

// The lock file itself is a regular file: a link or a folder at its name is no lock, and nothing is
// made behind it. The folder is the user's own and may be a link (state kept on another disk): the
// lock is taken in the folder it leads to, as the settings and the debug log are.
TEST(InstanceLockTest, ALinkOrFolderAtTheFileIsNoLockALinkedFolderIsFollowed) {
    TempFolder folder;
    fs::create_directory(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere" / "file", folder / "link.lock");
    fs::create_directory(folder / "folder.lock");
    for (const char* file : {"link.lock", "folder.lock"}) {
        InstanceLock lock(folder / file);
        EXPECT_EQ(lock.acquire(), InstanceLock::Result::Unavailable) << file;
        EXPECT_NE(lock.problem().find(file), std::string::npos) << lock.problem();
    }
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere")) << "no link was followed";

    fs::create_directory_symlink(folder / "elsewhere", folder / "linked");
    auto first = std::make_unique<InstanceLock>(folder / "linked" / "signalcast.lock");
    ASSERT_EQ(first->acquire(), InstanceLock::Result::Acquired) << first->problem();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "elsewhere" / "signalcast.lock")));
    EXPECT_EQ(InstanceLock(folder / "elsewhere" / "signalcast.lock").acquire(),
              InstanceLock::Result::HeldElsewhere)
        << "the same lock, reached without the link";
    first.reset();
    EXPECT_EQ(InstanceLock(folder / "linked" / "signalcast.lock").acquire(), InstanceLock::Result::Acquired);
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

    // A state folder that cannot be made: no lock file, and the reason of the step that failed.
    std::ofstream(home / "file") << "x";
    fs::create_directory(home / "read-only");
    ::chmod((home / "read-only").c_str(), 0500);
    const struct {
        fs::path folder;
        const char* reason;
    } rows[] = {
        {home / "file" / "signalcast", "Not a directory"},
        {home / "read-only" / ".local" / "state" / "signalcast", "Permission denied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        if (std::string(row.reason) == "Permission denied" && ::geteuid() == 0) {
            std::cout << "root writes into a read-only folder: the read-only row is not run\n";
            continue;
        }
        problem.clear();
        EXPECT_EQ(InstanceLock::lockFileIn(nullptr, row.folder, &problem), fs::path());
        EXPECT_NE(problem.find(row.reason), std::string::npos) << problem;
    }
    ::chmod((home / "read-only").c_str(), 0700);
}

}  // namespace
