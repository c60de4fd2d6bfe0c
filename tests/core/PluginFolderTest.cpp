/*
 * Checks how the private plugin folder is derived from a program path: the program's bin folder is
 * swapped for its sibling lib folder plus one fixed subfolder, and the running test program
 * resolves the same way.
 */
#include <gtest/gtest.h>

#include "core/PluginFolder.h"

TEST(PluginFolder, SitsBesideTheProgramFolderUnderLib) {
    EXPECT_EQ(privatePluginFolderOf("/usr/bin/signalcast"), "/usr/lib/signalcast");
    EXPECT_EQ(privatePluginFolderOf("/home/u/build/bin/signalcast"), "/home/u/build/lib/signalcast");
    // The ".." is folded first, so "/opt/sc/bin/../bin" counts as "/opt/sc/bin" and the result
    // lands under "/opt/sc/lib"; an empty path yields an empty result, not a relative folder.
    EXPECT_EQ(privatePluginFolderOf("/opt/sc/bin/../bin/signalcast"), "/opt/sc/lib/signalcast");
    EXPECT_EQ(privatePluginFolderOf(""), "");
    // The running test program is found through its own path.
    EXPECT_EQ(privatePluginFolder().filename(), "signalcast");
    EXPECT_EQ(privatePluginFolder().parent_path().filename(), "lib");
}
