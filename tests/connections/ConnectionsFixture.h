/*
 * Builds a test world for the connections: a settings file in a temporary folder, the connection
 * registry and set over it, and five simulated light slots wired to a fake main window. Members
 * are initialised in declaration order, and each initialiser uses ones declared above it. The
 * folder exists before the settings file in it, the two clocks exist before the main loop and the
 * HID simulator, the library is installed over those, and the main window exists before the set
 * that takes it. The constructor then makes the slots, which need the set, and gives each
 * connection its own FakePage. Tests call plugLights before reading a slot through reportsTo or
 * show.
 */
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connections/core/ConnectionHost.h"
#include "connections/core/ConnectionPage.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "devices/MainWindowServices.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/TempFolder.h"

// The main window as the lights and the connections see it: five slot objects, a light count,
// and records of the calls the manual connection makes.
class FakeMainWindow final : public MainWindowServices, public ConnectionHost {
public:
    std::int32_t nNumberOfDevices() const override { return count; }
    bool bPowerModeSleep() const override { return sleeping; }
    bool bDevicesMuted() const override { return false; }
    // There are exactly five locks, so any slot outside 0..4 gets null rather than an index past
    // the array.
    std::mutex* deviceSyncLock(int slot) override { return slot >= 0 && slot < 5 ? &locks[slot] : nullptr; }
    OrventDevices* aoOrventDevices(int slot) override {
        // Bounded by the slots actually made, so a call during construction, before the slots are
        // pushed, gets null.
        return slot >= 0 && slot < static_cast<int>(slots.size()) ? slots[slot].get() : nullptr;
    }
    // These overrides only count or record, so a test can check how often and with what the
    // connections called back.
    void RestoreConnections() override { ++restores; }
    void UpdateConnectButtonOnManual() override { ++connectButtonUpdates; }
    void SaveDeviceAppConfiguration() override { ++deviceSaves; }
    void SetnLastSelectedDeviceIndex(std::int32_t slot) override { lastSelected = slot; }
    void ConnectToDexaServerAndListen() override { ++hubStarts; }

    // Starts at zero; plugLights stores the number of lights found here, and nNumberOfDevices
    // reports it.
    std::atomic<std::int32_t> count{0};
    std::atomic<bool> sleeping{false};
    std::mutex locks[5];
    std::vector<std::unique_ptr<OrventDevices>> slots;
    int restores = 0;
    int connectButtonUpdates = 0;
    int deviceSaves = 0;
    // Stays -1 until some caller selects a slot.
    int lastSelected = -1;
    int hubStarts = 0;
};

// A page that only remembers its Active box.
class FakePage final : public ConnectionPage {
public:
    // Both enable calls below write the same field, so a test sees the last one but not which of
    // the two set it.
    void setActiveChecked(bool checked) override { active = checked; }
    void setConnectionControlsEnabled(bool enabled) override { controls = enabled; }
    void setAllConnectionControlsEnabled(bool enabled) override { controls = enabled; }
    void EnableDeviceFunctionsTable() override {}
    void DisableDeviceFunctionsTable() override {}
    // Starts true, so a test can see a connection clear it.
    bool active = true;
    bool controls = false;
};

// A settings file in a private folder, the registry and the seven connections over it, and
// simulated lights whose slot objects read the connections.
class ConnectionsFixture : public ::testing::Test {
protected:
    // By default the lights' pauses take no time and a call returns once its work reached the light.
    explicit ConnectionsFixture(Localize localize = KeyAsText,
                                VirtualClock::Mode lightClockMode = VirtualClock::Mode::Instant,
                                LightWorker::Handoff handoff = LightWorker::Handoff::WaitUntilDone)
        : settings(std::make_unique<ConfigurationSettings>(folder / "settings.json")),
          libraryClock(std::make_shared<VirtualClock>()),
          lightClock(std::make_shared<VirtualClock>(lightClockMode)),
          loop(std::make_shared<ManualMainLoop>(*libraryClock)),
          sim(std::make_shared<hid::sim::SimBackend>(*loop, *lightClock)),
          library(InstallLightControlPlatform(sim, libraryClock, loop)),
          manager(std::make_unique<ManageConnections>(*settings)),
          set(std::make_unique<ConnectionSet>(*settings, mainWindow, *manager, localize)) {
        // Five slots, matching the five locks. They are pushed in order, so slots[i] carries
        // device index i.
        for (int i = 0; i < 5; ++i) {
            auto slot = std::make_unique<OrventDevices>(mainWindow, *set, *lightClock, localize, handoff);
            // Init runs before the index is set, and only then is the slot visible through
            // aoOrventDevices.
            slot->Init();
            slot->SetDeviceIndex(i);
            mainWindow.slots.push_back(std::move(slot));
        }
        // pages[c->id()] creates one FakePage per connection. std::map keeps its elements in place
        // when others are inserted, so the pointer handed to setPage stays valid.
        for (PresenceSource* c : set->all()) {
            c->setPage(&pages[c->id()]);
            c->InitializeVariables();
        }
    }
    // The light clock is released before the slots are destroyed. Then the library is installed as
    // null so the next test starts without it.
    ~ConnectionsFixture() override {
        lightClock->releaseAll();
        mainWindow.slots.clear();
        InstallLightControlLibrary(nullptr);
    }

    // Plugs lights of these types carrying these code lists, in slot order.
    void plugLights(std::initializer_list<std::pair<DeviceTypeCode, std::string>> lights) {
        // Plugs every light first and keeps its simulator identity in the same order, so
        // identities[i] belongs to slot i. The code lists are used only after the scan.
        for (const auto& [type, codes] : lights) identities.push_back(sim->plugType(type));
        std::int32_t found = -1;
        // FindDevices writes the number found. The pending main-loop work is run before that
        // number is compared with the lights plugged.
        ASSERT_TRUE(FindDevices(&found));
        loop->runPending();
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_EQ(found, static_cast<std::int32_t>(lights.size()));
        mainWindow.count = found;
        int slot = 0;
        for (const auto& [type, codes] : lights) {
            // Types and code lists go to the slots in the order the lights were given, e.g. the
            // first pair goes to slot 0.
            mainWindow.slots[slot]->SetDeviceType(type);
            mainWindow.slots[slot]->SetConnectedApplication(codes);
            ++slot;
        }
    }

    // Sets one status row of a table connection in memory, enabled, colour only.
    void setLook(TableConnection& c, GridStatus status, int slot, const std::string& colour) {
        // Loads the status table once, on first use; later calls change the loaded rows in memory.
        if (!c.block().isLoaded()) c.block().load();
        // Enables the row and sets its colour, with no flash and full brightness, so only the
        // colour varies between tests.
        ASSERT_TRUE(c.block().setCell(status, slot, kColumnEnabled, "Yes"));
        ASSERT_TRUE(c.block().setCell(status, slot, kColumnLight, colour));
        ASSERT_TRUE(c.block().setCell(status, slot, kColumnFlashSpeed, "flash-value-noFlash"));
        ASSERT_TRUE(c.block().setCell(status, slot, kColumnBrightness, "brightness-value-full"));
    }

    // Counts the output reports the simulator recorded for that slot's light. at() throws for a
    // slot no light was plugged into.
    std::size_t reportsTo(std::size_t slot) const { return sim->outputsTo(identities.at(slot)).size(); }
    hid::sim::LightShow show(std::size_t slot) const { return sim->show(identities.at(slot)); }

    TempFolder folder;
    std::unique_ptr<ConfigurationSettings> settings;
    std::shared_ptr<VirtualClock> libraryClock;
    std::shared_ptr<VirtualClock> lightClock;
    std::shared_ptr<ManualMainLoop> loop;
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<LightControlLibrary> library;
    FakeMainWindow mainWindow;
    std::unique_ptr<ManageConnections> manager;
    std::unique_ptr<ConnectionSet> set;
    std::map<ConnectionId, FakePage> pages;
    std::vector<std::string> identities;
};
