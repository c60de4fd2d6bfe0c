/*
 * Checks blocks that copy one connection's grid keys into an in-memory table of cells indexed by
 * status row, slot and column. load() fills the cells from the store, setCell() edits them, and
 * save() writes them back while holding the shared save lock; the manual block does the same with
 * attribute and slot. The tests cover the column mapping, absent versus empty values, saving
 * before loading, lock ordering, status-name lookup and range checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "SettingsTestSupport.h"
#include "core/ConfigurationSettings.h"
#include "core/ManualLightBlock.h"
#include "core/SharedLocks.h"
#include "core/StatusLightBlock.h"
#include "support/ProcessStat.h"

namespace {

// One descriptor per grid connection, six in all.
const StatusLightBlockDescriptor* const kBlocks[] = {&kSfbStatusLightBlock,  &kTeamsStatusLightBlock,
                                                     &kCjabStatusLightBlock, &kIvesStatusLightBlock,
                                                     &kDexaStatusLightBlock, &kZoomStatusLightBlock};

// Each key's value is its own name, so a cell shows exactly which key filled it.
void storeKeyNames(ConfigurationSettings& s, const StatusLightBlockDescriptor& d) {
    // The attribute loop runs a from 0 to 6, so it covers all seven grid attributes for every
    // status and slot the connection has.
    for (int slot = 0; slot < kSettingsLightSlots; ++slot)
        for (GridStatus st : gridStatuses(d.connection))
            for (int a = 0; a < 7; ++a) {
                const Key key = *Key::grid(d.connection, st, static_cast<GridAttribute>(a), slot);
                s.store(key, std::string(key.name()));
            }
}

// Returns once the thread sleeps (inside a save, that is: waits for a lock).
void WaitUntilSleeping(pid_t thread) {
    for (;;) {
        const auto stat = ProcessStat::Of(thread);  // a thread's id names its stat as a process's does
        if (stat && stat->state == 'S') return;
        std::this_thread::yield();
    }
}

std::string cellText(int column, int slot) {
    // Builds "v", the column digit and the slot digit; column 3 and slot 2 give "v32". Columns
    // stay below 7 and slots below 5, so each is one digit.
    return {'v', static_cast<char>('0' + column), static_cast<char>('0' + slot)};
}

}  // namespace

using StatusLightBlockTest = SettingsFolder;

// Every block loads all five slots, Brightness into column 3 and FlashSpeed into column 2, and saves
// every cell back under its own key (the headset hub's slots 3 and 4 included).
TEST_F(StatusLightBlockTest, LoadAndSaveMapEveryKeyToItsCellForAllSlots) {
    for (const auto* d : kBlocks) {
        SCOPED_TRACE(std::string(gridConnectionWord(d->connection)));
        std::filesystem::remove_all(file().parent_path());
        {
            ConfigurationSettings s(file());
            storeKeyNames(s, *d);
            ASSERT_TRUE(s.flush());
        }
        ConfigurationSettings s(file());
        StatusLightBlock block(*d, s);
        block.load();
        const GridStatus first = d->rows[0].status;
        const std::string conn(gridConnectionWord(d->connection));
        const std::string word(gridStatusWord(first));
        // Each expected cell is the name of the key that filled it, which shows both the column
        // mapping and the slot.
        EXPECT_EQ(block.cell(first, 4, kColumnBrightness), word + "Brightness_" + conn + "_Device4");
        EXPECT_EQ(block.cell(first, 3, kColumnFlashSpeed), word + "FlashSpeed_" + conn + "_Device3");
        EXPECT_EQ(block.cell(first, 0, kColumnRingMode), word + "RingMode_" + conn + "_Device0");

        // Change every cell, save, and read each key back through a fresh store.
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            for (GridStatus st : gridStatuses(d->connection))
                for (int col = 0; col < kStatusFunctionColumns; ++col)
                    ASSERT_TRUE(block.setCell(st, slot, col, cellText(col, slot)));
        // save() only puts the cells into the store; flush() writes them to disk, which the fresh
        // store then reads.
        ASSERT_TRUE(block.save());
        ASSERT_TRUE(s.flush());
        ConfigurationSettings fresh(file());
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            for (GridStatus st : gridStatuses(d->connection)) {
                const auto key = [&](GridAttribute a) { return *Key::grid(d->connection, st, a, slot); };
                // The checks fix the column of each attribute: Enabled 0, Light 1, FlashSpeed 2,
                // Brightness 3, RingMode 6.
                EXPECT_EQ(fresh.read(key(GridAttribute::Enabled)), cellText(0, slot));
                EXPECT_EQ(fresh.read(key(GridAttribute::Light)), cellText(1, slot));
                EXPECT_EQ(fresh.read(key(GridAttribute::FlashSpeed)), cellText(2, slot));
                EXPECT_EQ(fresh.read(key(GridAttribute::Brightness)), cellText(3, slot));
                EXPECT_EQ(fresh.read(key(GridAttribute::RingMode)), cellText(6, slot));
            }
    }
}

TEST_F(StatusLightBlockTest, AbsentKeysStayAbsentAndOtherKeysAreUntouched) {
    ConfigurationSettings s(file());
    const Key away = Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Light, 1);
    const Key empty = Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Sound, 1);
    const Key otherConn = Key::gridKey(GridConnection::Sfb, GridStatus::Away, GridAttribute::Light, 1);
    s.store(away, "Yellow");
    s.store(empty, "");
    s.store(otherConn, "Sfb value");
    StatusLightBlock block(kTeamsStatusLightBlock, s);
    block.load();
    // An absent key loads as an empty cell and an empty string loads as "", and saving keeps that
    // difference without creating or removing keys.
    EXPECT_FALSE(block.cell(GridStatus::Away, 1, kColumnVolume).has_value());
    EXPECT_EQ(block.cell(GridStatus::Away, 1, kColumnSound), "");
    ASSERT_TRUE(block.save());
    EXPECT_EQ(s.read(away), "Yellow");
    EXPECT_EQ(s.read(empty), "");
    EXPECT_FALSE(
        s.read(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Volume, 1)).has_value());
    // The block touches only its own connection's keys.
    EXPECT_EQ(s.read(otherConn), "Sfb value");

    // A cell cleared in memory removes its key.
    block.setCell(GridStatus::Away, 1, kColumnLight, std::nullopt);
    block.save();
    EXPECT_FALSE(s.read(away).has_value());
}

// save() before load() returns false and stores nothing, so cells that were never loaded cannot
// overwrite or delete stored values.
TEST_F(StatusLightBlockTest, SaveBeforeLoadStoresNothing) {
    ConfigurationSettings s(file());
    const Key key = Key::gridKey(GridConnection::Zoom, GridStatus::DND, GridAttribute::Enabled, 0);
    s.store(key, "Yes");
    StatusLightBlock block(kZoomStatusLightBlock, s);
    block.setCell(GridStatus::DND, 0, kColumnEnabled, "No");
    EXPECT_FALSE(block.save());
    EXPECT_EQ(s.read(key), "Yes");
    EXPECT_FALSE(
        s.read(Key::gridKey(GridConnection::Zoom, GridStatus::DND, GridAttribute::Light, 0)).has_value());
}

// A save that waits for the save lock stores the cells as they are once it holds the lock, not
// as they were when it began: a save made meanwhile on another thread is never overwritten by an
// older copy.
TEST_F(StatusLightBlockTest, ASaveWaitingForTheSaveLockStoresTheNewestCells) {
    ConfigurationSettings s(file());
    StatusLightBlock block(kTeamsStatusLightBlock, s);
    block.load();
    const Key key = Key::gridKey(GridConnection::Teams, GridStatus::Busy, GridAttribute::Light, 0);
    block.setCell(GridStatus::Busy, 0, kColumnLight, "older");

    // Holding the save lock here makes the saver thread block once it reaches the lock.
    std::unique_lock held(mutexSaveSettings);
    std::atomic<pid_t> saverThread{0};
    std::jthread saver([&] {
        // The kernel thread id is published so WaitUntilSleeping can read that thread's own state.
        saverThread = ::gettid();
        (void)block.save();
    });
    while (saverThread == 0) std::this_thread::yield();
    WaitUntilSleeping(saverThread);  // blocked on the save lock
    // The cell changes while the saver is blocked; the newer text must be what gets stored.
    block.setCell(GridStatus::Busy, 0, kColumnLight, "newer");
    held.unlock();
    // Joining before the read makes sure the save has finished.
    saver.join();
    EXPECT_EQ(s.read(key), "newer");
}

TEST_F(StatusLightBlockTest, ConnectionStatusPicksItsTable) {
    ConfigurationSettings s(file());
    StatusLightBlock cjab(kCjabStatusLightBlock, s);
    cjab.load();
    for (auto [st, v] : {std::pair{GridStatus::Available, "avail"},
                         {GridStatus::DND, "dnd"},
                         {GridStatus::InMeeting, "meeting"},
                         {GridStatus::OnCall, "call"}})
        cjab.setCell(st, 2, kColumnLight, v);
    struct Case {
        const char* status;
        std::optional<std::string> light;
    };
    // The connection's own status names are mapped to grid rows: "Online" to Available and
    // "DoNotDisturb" to DND, while InMeeting and OnCall match by name. The grid words "Available"
    // and "DND" themselves find no row.
    const Case cases[] = {{"Online", "avail"},         {"DoNotDisturb", "dnd"},   {"InMeeting", "meeting"},
                          {"OnCall", "call"},          {"Offline", std::nullopt}, {"Busy", std::nullopt},
                          {"Available", std::nullopt}, {"DND", std::nullopt}};
    for (const auto& c : cases) {
        const auto row = cjab.rowForStatus(c.status, 2);
        EXPECT_EQ(row.has_value(), c.light.has_value()) << c.status;
        if (row) {
            EXPECT_EQ((*row)[kColumnLight], c.light) << c.status;
        }
    }
    // Slots outside 0–4 give no row.
    EXPECT_FALSE(cjab.rowForStatus("Online", 5).has_value());
    EXPECT_FALSE(cjab.rowForStatus("Online", -1).has_value());
}

TEST_F(StatusLightBlockTest, OutOfRangeCellsAreRefused) {
    ConfigurationSettings s(file());
    StatusLightBlock sfb(kSfbStatusLightBlock, s);
    sfb.load();
    // Columns run from 0 to 6 and slots from 0 to 4. A status the block has no row for (InMeeting
    // here) is refused, and table() gives nothing for such a status.
    EXPECT_FALSE(sfb.setCell(GridStatus::OnCall, 5, 0, "x"));
    EXPECT_FALSE(sfb.setCell(GridStatus::OnCall, 0, 7, "x"));
    EXPECT_FALSE(sfb.setCell(GridStatus::OnCall, -1, 0, "x"));
    EXPECT_FALSE(sfb.setCell(GridStatus::InMeeting, 0, 0, "x"));
    EXPECT_FALSE(sfb.cell(GridStatus::OnCall, 0, -1).has_value());
    EXPECT_FALSE(sfb.table(GridStatus::HeadsetAttached).has_value());
}

using ManualLightBlockTest = SettingsFolder;

// Each manual value is its attribute index, a colon and its slot, so "6:3" shows Ringmode at slot
// 3. A value is stored as given, even one such as "300,0,0", and an empty value removes its key.
TEST_F(ManualLightBlockTest, RoundTripThroughItsOwnKeys) {
    {
        ConfigurationSettings s(file());
        ManualLightBlock block(s);
        block.load();
        for (int slot = 0; slot < kSettingsLightSlots; ++slot)
            for (std::size_t a = 0; a < kManualAttributeCount; ++a)
                block.setValue(static_cast<ManualAttribute>(a), slot,
                               std::to_string(a) + ":" + std::to_string(slot));
        block.setValue(ManualAttribute::LightRGB, 2, "300,0,0");
        block.setValue(ManualAttribute::Volume, 4, std::nullopt);
        ASSERT_TRUE(block.save());
        ASSERT_TRUE(s.flush());
    }
    ConfigurationSettings s(file());
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::Ringmode, 3)), "6:3");
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::Flash, 0)), "2:0");
    EXPECT_EQ(s.read(Key::manualKey(ManualAttribute::LightRGB, 2)), "300,0,0");
    EXPECT_NE(SettingsFolder::readText(file()).find("\"Ringmode_Manual_Device3\""), std::string::npos);
    // The file spells the manual key "Ringmode" and never the grid spelling "RingMode".
    EXPECT_EQ(SettingsFolder::readText(file()).find("RingMode_Manual"), std::string::npos);
    ManualLightBlock loaded(s);
    loaded.load();
    EXPECT_EQ(loaded.value(ManualAttribute::Light, 4), "1:4");
    EXPECT_FALSE(loaded.value(ManualAttribute::Volume, 4).has_value());
    // Slot 5 is outside the five slots, so reading it gives nothing and setting it fails.
    EXPECT_FALSE(loaded.value(ManualAttribute::Light, 5).has_value());
    EXPECT_FALSE(loaded.setValue(ManualAttribute::Light, 5, "x"));
}

TEST_F(ManualLightBlockTest, SaveBeforeLoadKeepsTheStoredLook) {
    ConfigurationSettings s(file());
    const Key light = Key::manualKey(ManualAttribute::Light, 0);
    s.store(light, "Green");
    ManualLightBlock block(s);
    // An unloaded block refuses to save, so the stored "Green" survives.
    EXPECT_FALSE(block.save());
    EXPECT_EQ(s.read(light), "Green");
}
