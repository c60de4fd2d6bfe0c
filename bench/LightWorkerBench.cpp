// What the window waits for when it hands work to the lights: a tone preview on a sound light and
// an Identify flash return to the caller at once while the lights' workers send and pause on the
// real clock (with the 10 ms pacing after every report); and five lights updated together take
// about as long as one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "LightBenchSources.h"
#include "core/Clock.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::chrono::seconds kDrainBound{30};

// Sound lights (type 4) on simulated HID, the library and the lights on the real clock.
struct World {
    explicit World(int lights) : sim(std::make_shared<hid::sim::SimBackend>(loop, clock)) {
        for (int i = 0; i < lights; ++i) sim->plugType(4);
        InstallLightControlPlatform(sim, realClock, nullptr);
        std::int32_t count = 0;
        found = FindDevices(&count) && count == lights;
        loop.runPending();
        for (int i = 0; i < lights; ++i) {
            auto d = std::make_unique<OrventDevices>(mainUi, tables, *realClock);
            d->Init();
            d->SetDeviceIndex(i);
            d->SetDeviceType(4);
            d->SetConnectedApplication("TEAMS");
            d->SetbUpdateKelsaSound(true);
            devices.push_back(std::move(d));
        }
    }
    ~World() {
        devices.clear();
        InstallLightControlLibrary(nullptr);
    }
    bool drain() {
        for (auto& d : devices)
            if (!d->WaitForLightWork(kDrainBound)) return false;
        sim->clearReports();
        return true;
    }

    VirtualClock clock;  // the simulated lights' record times only
    ManualMainLoop loop{clock};
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<Clock> realClock = std::make_shared<RealClock>();
    BenchMainUi mainUi;
    BenchTables tables;
    std::vector<std::unique_ptr<OrventDevices>> devices;
    bool found = false;
};

// The calls a settings page makes for a tone preview (0.3 s of tone between start and stop).
void BM_TonePreviewHandoff(benchmark::State& state) {
    World world(1);
    if (!world.found) return state.SkipWithError("discovery failed");
    OrventDevices& light = *world.devices[0];
    for (auto _ : state) {
        const auto start = Steady::now();
        light.SelectMusicToPlay(3);
        light.ClearVolumeMute();
        light.StartMusicPlay();
        light.SetMusicVolume(5);
        light.Pause(std::chrono::milliseconds(300));
        light.StopMusicPlay();
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
        if (!world.drain()) return state.SkipWithError("the light's work did not end");
    }
}

// The calls of an Identify on a flash-capable light (2.6 s of green flash, then the reset).
void BM_IdentifyHandoff(benchmark::State& state) {
    World world(1);
    if (!world.found) return state.SkipWithError("discovery failed");
    OrventDevices& light = *world.devices[0];
    for (auto _ : state) {
        const auto start = Steady::now();
        light.SetbIdentificationMode(true);
        light.SetlightColor("color-green");
        light.UpdateDovovIdazaColor();
        light.SelectLightFlashSpeed(3);
        light.StartLightFlash();
        light.Pause(std::chrono::milliseconds(2600));
        light.ResetDovovidaza();
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
        light.SetbIdentificationMode(false);
        if (!world.drain()) return state.SkipWithError("the light's work did not end");
    }
}

// A status update handed to every light at once, timed until the last light has its reports
// (the play-once tone of one status included).
void BM_StatusOnAllLights(benchmark::State& state) {
    const auto lights = static_cast<int>(state.range(0));
    World world(lights);
    if (!world.found) return state.SkipWithError("discovery failed");
    bool busy = false;
    double handoff = 0;
    for (auto _ : state) {
        busy = !busy;
        const auto start = Steady::now();
        for (auto& d : world.devices) d->UpdateKelsaForTeamsStatus(busy ? "Busy" : "Online");
        handoff += std::chrono::duration<double, std::micro>(Steady::now() - start).count();
        if (!world.drain()) return state.SkipWithError("the lights' work did not end");
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
    }
    // How long the caller itself was held up.
    state.counters["handoff_us"] = benchmark::Counter(handoff, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TonePreviewHandoff)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_IdentifyHandoff)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_StatusOnAllLights)
    ->Arg(1)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
