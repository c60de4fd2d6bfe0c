/*
 * Checks MemorySecretStore, an in-memory SecretStore that keeps one value per connection and kind
 * and reports itself as not persistent. It calls its optional callback once, on the first save.
 * The last test installs a store process-wide through ScopedProcessWide and reaches it through
 * sharedSecretStore.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/MemorySecretStore.h"
#include "core/ProcessWide.h"
#include "support/ScopedProcessWide.h"

TEST(MemorySecretStoreTest, KeepsOneValuePerConnectionAndKind) {
    MemorySecretStore store;
    EXPECT_FALSE(store.persistent());
    EXPECT_FALSE(store.load("SFB", "signin"));
    EXPECT_TRUE(store.save("SFB", "signin", "a;b"));
    EXPECT_TRUE(store.save("CJAB", "signin", "c"));
    EXPECT_TRUE(store.save("SFB", "refresh-token", "t"));
    // This value has an embedded NUL and is 9 bytes long. It replaces the earlier value whole.
    EXPECT_TRUE(store.save("SFB", "signin", std::string("new\0value", 9)));
    EXPECT_EQ(store.load("SFB", "signin"), std::string("new\0value", 9));
    EXPECT_EQ(store.load("CJAB", "signin"), "c");
    // The two names never run together: "SF"+"Bsignin" is not "SFB"+"signin".
    EXPECT_FALSE(store.load("SF", "Bsignin"));
    EXPECT_TRUE(store.remove("SFB", "signin"));
    // Removing an entry that is already gone still answers true.
    EXPECT_TRUE(store.remove("SFB", "signin"));
    EXPECT_FALSE(store.load("SFB", "signin"));
    EXPECT_EQ(store.load("SFB", "refresh-token"), "t");
}

TEST(MemorySecretStoreTest, TellsOnceAtTheFirstSaveEvenFromManyThreads) {
    int notices = 0;
    MemorySecretStore store([&] { ++notices; });
    store.load("TEAMS", "refresh-token");
    store.remove("TEAMS", "refresh-token");
    // Loads and removes do not trigger the callback, only a save does.
    EXPECT_EQ(notices, 0);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&store, i] { store.save("TEAMS", "refresh-token", std::to_string(i)); });
    // Clearing the jthread vector joins all eight threads before the count is checked.
    threads.clear();
    store.save("SFB", "signin", "x");
    // Eight concurrent saves plus a later one, on different keys, still give exactly one call.
    EXPECT_EQ(notices, 1);
}

TEST(MemorySecretStoreTest, TheSharedStoreIsInstallable) {
    auto mine = std::make_shared<MemorySecretStore>();
    ScopedProcessWide<SecretStore> scope(mine);
    sharedSecretStore().save("CJAB", "signin", "v");
    EXPECT_EQ(mine->load("CJAB", "signin"), "v");
}
