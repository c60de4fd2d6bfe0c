#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const fs::path state = tmp / "state" / "signalcast";
    std::string problem;
    EXPECT_EQ(InstanceLock::lockFileIn("/run/user/7", tmp.path(), state, &problem),
              "/run/user/7/signalcast.lock");
    EXPECT_FALSE(fs::exists(mine));

    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative"}) {
        EXPECT_EQ(InstanceLock::lockFileIn(runtime, tmp.path(), state, &problem), mine / "signalcast.lock")
            << (runtime ? runtime : "<unset>");
        struct stat st {};
        ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(fs::exists(state)) << "a private place under tmp needs no other";
}

// Whoever made the place under tmp could hold the lock there, or leave it free: a place that is
// not this user's private folder is passed over for the user's own state folder.
TEST(InstanceLockTest, APlaceUnderTmpThatIsNotOursAloneGivesWayToTheStateFolder) {
    struct Case {
        const char* name;
        // Answers false where this user cannot make the case.
        bool (*make)(const fs::path& place, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"open to others",
         [](const fs::path& place, const fs::path&) {
             fs::create_directory(place);
             fs::permissions(place, fs::perms(0755));
             return true;
         }},
        {"a link to a private folder",
         [](const fs::path& place, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, place);
             return true;
         }},
        {"a file",
         [](const fs::path& place, const fs::path&) {
             std::ofstream(place) << "x";
             return true;
         }},
        {"another user's",
         [](const fs::path& place, const fs::path&) {
             // Only root can give a folder away (and root's checks are the same uid comparison).
             fs::create_directory(place);
             fs::permissions(place, fs::perms(0700));
             return ::chown(place.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const fs::path place = tmp / ("signalcast-" + std::to_string(::geteuid()));
        fs::create_directory(tmp / "elsewhere");
        fs::permissions(tmp / "elsewhere", fs::perms(0700));
        if (!c.make(place, tmp / "elsewhere")) continue;
        const fs::path state = tmp / "home" / ".local" / "state" / "signalcast";
        std::string problem;
        const fs::path file = InstanceLock::lockFileIn(nullptr, tmp.path(), state, &problem);
        EXPECT_EQ(file, state / "signalcast.lock") << problem;
        struct stat st {};
        ASSERT_EQ(::lstat(state.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // The lock there finds a second instance as anywhere else.
        InstanceLock first(file), second(file);
        EXPECT_EQ(first.acquire(), InstanceLock::Result::Acquired);
        EXPECT_EQ(second.acquire(), InstanceLock::Result::HeldElsewhere);
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere")) << "nothing is made behind a link";
    }
}

}  // namespace
