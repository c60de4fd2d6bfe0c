#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"
#include "support/Eventually.h"

// The main window's services with settable flags and a lock of the test's own.
class FakeMainUi final : public MainWindowServices {
public:
    std::int32_t nNumberOfDevices() const override { return count; }
    bool bPowerModeSleep() const override { return sleeping; }
    bool bDevicesMuted() const override { return muted; }
    bool bShuttingDown() const override { return shuttingDown; }
    std::mutex* deviceSyncLock(int slot) override { return slot >= 0 && slot < 5 ? &locks[slot] : nullptr; }

    std::atomic<std::int32_t> count{0};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> muted{false};
    std::atomic<bool> shuttingDown{false};
    std::mutex locks[5];
};

// Connections with settable status rows and manual values.
class FakeSources final : public StatusLookSources {
public:
    class Table final : public StatusTableSource {
    public:
        StatusLook statusLook(std::string_view status, int slot) const override {
            std::lock_guard lock(mutex);
            const auto it = rows.find({std::string(status), slot});
            return it == rows.end() ? StatusLook{} : it->second;
        }
        mutable std::mutex mutex;
        std::map<std::pair<std::string, int>, StatusLook> rows;
    };
    class Manual final : public ManualLookSource {
    public:
        ManualLook manualLook(int slot) const override {
            std::lock_guard lock(mutex);
            const auto it = looks.find(slot);
            return it == looks.end() ? ManualLook{} : it->second;
        }
        mutable std::mutex mutex;
        std::map<int, ManualLook> looks;
    };

    const StatusTableSource* tableSource(std::string_view code) const override {
        const auto it = tables.find(std::string(code));
        return it == tables.end() ? nullptr : &it->second;
    }
    const ManualLookSource* manualSource() const override { return &manual; }

    void setRow(const std::string& code, const std::string& status, int slot, StatusLook row) {
        Table& table = tables[code];
        std::lock_guard lock(table.mutex);
        table.rows[{status, slot}] = std::move(row);
    }
    void setManual(int slot, ManualLook look) {
        std::lock_guard lock(manual.mutex);
        manual.looks[slot] = std::move(look);
    }

    std::map<std::string, Table> tables;
    Manual manual;
};

// Display texts unlike their keys, so a comparison against a key instead of its text shows.
inline std::string TestLocalize(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"color-red", "Red"},
        {"color-green", "Green"},
        {"color-yellow", "Yellow"},
        {"color-purple", "Purple"},
        {"color-cyan", "Cyan"},
        {"color-blue", "Blue"},
        {"color-white", "White"},
        {"color-orange", "Orange"},
        {"color-noColor", "No Color"},
        {"color-customColor", "Custom Color"},
        {"flash-value-noFlash", "No Flash"},
        {"flash-value-low", "Low"},
        {"flash-value-medium", "Medium"},
        {"flash-value-high", "High"},
        {"brightness-value-full", "Full"},
        {"brightness-value-dim", "Dim"},
        {"brightness-noBrightness", "No Brightness"},
        {"ringtone-noTone", "No Tone"},
        {"ringmode-value-off", "Off"},
        {"ringmode-value-playOnce", "Play Once"},
        {"ringmode-value-repeat", "Repeat"},
    };
    const auto it = table.find(key);
    return it == table.end() ? std::string(key) : it->second;
}

// A light library over simulated lights, and light objects on a virtual clock of their own: the
// library's report pauses run on an instant clock, while the light's pauses (blink phases, the
// play-once pause) can be stepped by the test. Reports carry the light clock's time.
class DevicesFixture : public ::testing::Test {
protected:
    explicit DevicesFixture(VirtualClock::Mode lightClockMode = VirtualClock::Mode::Instant)
        : libraryClock(std::make_shared<VirtualClock>()),
          lightClock(std::make_shared<VirtualClock>(lightClockMode)),
          loop(std::make_shared<ManualMainLoop>(*libraryClock)),
          sim(std::make_shared<hid::sim::SimBackend>(*loop, *lightClock)),
          library(InstallLightControlPlatform(sim, libraryClock, loop)) {}
    ~DevicesFixture() override {
        lightClock->releaseAll();
        workers.clear();
        lights.clear();
        InstallLightControlLibrary(nullptr);
    }

    // Plugs lights of these types, discovers them and returns their objects, slot by slot.
    void plugLights(std::initializer_list<DeviceTypeCode> types) {
        for (DeviceTypeCode t : types) identities.push_back(sim->plugType(t));
        std::int32_t count = -1;
        ASSERT_TRUE(FindDevices(&count));
        loop->runPending();
        ASSERT_EQ(count, static_cast<std::int32_t>(types.size()));
        mainUi.count = count;
        int slot = 0;
        for (DeviceTypeCode t : types) {
            auto light = std::make_unique<OrventDevices>(mainUi, sources, *lightClock, TestLocalize, handoff);
            light->Init();
            light->SetDeviceIndex(slot++);
            light->SetDeviceType(t);
            lights.push_back(std::move(light));
        }
    }

    // Runs fn on a thread of its own, joined at teardown after the light clock is released, so a
    // failed assertion never leaves a test waiting on a stepped pause.
    std::jthread& spawn(std::function<void()> fn) {
        return workers.emplace_back([fn = std::move(fn)] { fn(); });
    }

    OrventDevices& light(std::size_t slot = 0) { return *lights.at(slot); }
    hid::sim::LightShow show(std::size_t slot = 0) const { return sim->show(identities.at(slot)); }
    std::vector<hid::sim::RecordedReport> outputs(std::size_t slot = 0) const {
        return sim->outputsTo(identities.at(slot));
    }

    // Waits (bounded, in real time) until the light clock has seen n pauses begin.
    bool waitForPauses(std::size_t n) {
        return eventually([&] { return lightClock->sleeps().size() >= n; }) && lightClock->waitForSleepers(1);
    }

    // Waits (bounded, in real time) for another thread's step to show.
    static bool eventually(const std::function<bool()>& pred) { return Eventually(pred); }

    std::shared_ptr<VirtualClock> libraryClock;
    std::shared_ptr<VirtualClock> lightClock;
    std::shared_ptr<ManualMainLoop> loop;
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<LightControlLibrary> library;
    FakeMainUi mainUi;
    FakeSources sources;
    std::vector<std::string> identities;
    // Lights made by plugLights hand their work over this way; the default lets a test see what a
    // call sent as soon as it returns.
    LightWorker::Handoff handoff = LightWorker::Handoff::WaitUntilDone;
    std::vector<std::unique_ptr<OrventDevices>> lights;
    std::list<std::jthread> workers;
};

class SteppedDevicesFixture : public DevicesFixture {
protected:
    SteppedDevicesFixture() : DevicesFixture(VirtualClock::Mode::Stepped) {}
};

using std::chrono::milliseconds;
