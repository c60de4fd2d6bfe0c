// The Updates folder and the package file that moves into it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "services/update/PackageFile.h"
#include "services/update/UpdatesFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Permission bits including setuid, setgid and sticky; 0 when stat fails.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode with truncation, so the file holds exactly these bytes.
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(UpdatesFolderTest, LivesInTheUsersDataFolder) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The environment must set XDG_DATA_HOME; without it the test fails instead of skipping.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(UpdatesFolder::defaultFolder(), fs::path(data) / "OrventConnect" / "Updates");
}

TEST(UpdatesFolderTest, MadeOwnerOnlyWithItsParentsAndAnExistingOneIsKept) {
    TempFolder temp;
    const fs::path folder = temp / "a" / "b" / "Updates";
    ASSERT_TRUE(UpdatesFolder::create(folder));
    EXPECT_EQ(Mode(folder), 0700u);
    // A parent created on the way also gets 0700.
    EXPECT_EQ(Mode(temp / "a"), 0700u);

    ::chmod(folder.c_str(), 0750);
    Write(folder / "kept.pkg", "old");
    ASSERT_TRUE(UpdatesFolder::create(folder));
    // An existing folder keeps its own 0750 and its contents: create() only makes what is missing.
    EXPECT_EQ(Mode(folder), 0750u);
    EXPECT_EQ(Read(folder / "kept.pkg"), "old");
}

TEST(UpdatesFolderTest, APlainFileInItsPlaceIsAFailure) {
    TempFolder temp;
    Write(temp / "Updates", "not a folder");
    EXPECT_FALSE(UpdatesFolder::create(temp / "Updates"));
    // A path below a plain file fails as well.
    EXPECT_FALSE(UpdatesFolder::create(temp / "Updates" / "below"));
}

TEST(UpdatesFolderTest, OnlyPlainFileNamesArePackageNames) {
    // 128 characters is the longest accepted name; 129 is refused below.
    for (const std::string& name :
         std::vector<std::string>{"x.pkg", "Signalcast_4.1.10-1.deb", "9", std::string(128, 'a')})
        EXPECT_TRUE(UpdatesFolder::isSafePackageName(name)) << name;
    // Refused: empty, traversal, separators, a leading dot or dash, over-long, a space, a
    // backslash, non-ASCII UTF-8 and an embedded NUL, which the explicit length of 3 keeps in the
    // string.
    for (const std::string& name : std::vector<std::string>{
             "", "../x", "a/b", ".hidden", "-rf", std::string(129, 'a'), std::string(200, 'a'), "a b", "a\\b",
             "caf\xc3\xa9", std::string("a\0b", 3)})
        EXPECT_FALSE(UpdatesFolder::isSafePackageName(name)) << name;
}

TEST(PackageFileTest, MovesOverAnOlderPackageOwnerOnlyAndNotExecutable) {
    TempFolder temp;
    Write(temp / "x.pkg", "older package");
    ::chmod((temp / "x.pkg").c_str(), 0755);
    auto file = PackageFile::createIn(temp.path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path().parent_path(), temp.path());
    Write(file->path(), "new bytes");
    // size() counts the nine bytes written through the path.
    EXPECT_EQ(file->size(), 9u);
    const fs::path written = file->path();
    ASSERT_TRUE(file->moveTo(temp / "x.pkg"));
    EXPECT_EQ(Read(temp / "x.pkg"), "new bytes");
    // The moved file is 0600, though the replaced one was 0755.
    EXPECT_EQ(Mode(temp / "x.pkg"), 0600u);
    // The temporary name no longer exists after the move.
    EXPECT_FALSE(fs::exists(written));
}

TEST(PackageFileTest, LeavesNothingWhenNotMovedOrWhenTheMoveFails) {
    TempFolder temp;
    fs::path left;
    {
        auto file = PackageFile::createIn(temp.path());
        ASSERT_TRUE(file);
        left = file->path();
        Write(left, "partial");
    }
    // A file never moved is removed when its PackageFile is destroyed.
    EXPECT_FALSE(fs::exists(left));

    // A folder that is not empty cannot be removed, so nothing can take its name.
    fs::create_directories(temp / "x.pkg" / "inside");
    auto file = PackageFile::createIn(temp.path());
    ASSERT_TRUE(file);
    left = file->path();
    // A non-empty folder at the target makes moveTo() fail; the temporary file is still removed on
    // destruction.
    EXPECT_FALSE(file->moveTo(temp / "x.pkg"));
    file.reset();
    EXPECT_FALSE(fs::exists(left));
    // createIn() gives an empty result when the folder does not exist.
    EXPECT_FALSE(PackageFile::createIn(temp / "missing"));
}

}  // namespace
