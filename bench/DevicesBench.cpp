// Cost of showing a connection's status on the lights: the status update of the light objects
// down to the simulated lights' reports, on virtual time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "LightBenchSources.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

namespace {

// Times each light's status update on type 4 sound lights, using the simulated backend and virtual
// time.
void BM_StatusUpdate(benchmark::State& state) {
    const auto lights = static_cast<int>(state.range(0));
    auto clock = std::make_shared<VirtualClock>();
    ManualMainLoop loop(*clock);
    auto sim = std::make_shared<hid::sim::SimBackend>(loop, *clock);
    for (int i = 0; i < lights; ++i) sim->plugType(4);
    InstallLightControlPlatform(sim, clock, nullptr);
    std::int32_t count = 0;
    // If discovery fails, or finds a different number of lights than were plugged, the benchmark
    // ends with an error before any light object is made.
    if (!FindDevices(&count) || count != lights) {
        state.SkipWithError("discovery failed");
        return;
    }
    // Runs what discovery left queued on the manual loop, so that work does not fall into the
    // first timed iteration.
    loop.runPending();

    BenchMainUi mainUi;
    BenchTables tables;
    std::vector<std::unique_ptr<OrventDevices>> devices;
    for (int i = 0; i < lights; ++i) {
        // Each update is measured until its reports have reached the lights.
        auto d = std::make_unique<OrventDevices>(mainUi, tables, *clock, KeyAsText,
                                                 LightWorker::Handoff::WaitUntilDone);
        d->Init();
        d->SetDeviceIndex(i);
        d->SetDeviceType(4);
        d->SetConnectedApplication("TEAMS");
        devices.push_back(std::move(d));
    }

    std::int64_t updates = 0;
    std::int64_t reports = 0;
    bool busy = false;
    for (auto _ : state) {
        // Alternating Busy and Online makes each update differ from the one before it.
        busy = !busy;
        for (auto& d : devices) {
            d->SetbUpdateKelsaSound(true);
            d->UpdateKelsaForTeamsStatus(busy ? "Busy" : "Online");
        }
        updates += lights;
        // This is true once each time the running total passes a multiple of 4096. With 5 lights
        // the total goes from 4095 to 4100, and 4100 % 4096 = 4, which is below 5.
        if (updates % 4096 < lights) {
            // The simulated lights keep every report; keep their memory flat.
            state.PauseTiming();
            // Reports are counted before they are cleared, with timing paused.
            reports += static_cast<std::int64_t>(sim->reports().size());
            sim->clearReports();
            clock->clearSleeps();
            state.ResumeTiming();
        }
    }
    // A rate that is inverted gives the seconds per light update.
    state.counters["cpu_per_light"] = benchmark::Counter(
        static_cast<double>(updates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Adds the reports sent since the last clear.
    reports += static_cast<std::int64_t>(sim->reports().size());
    state.counters["reports_per_update"] =
        static_cast<double>(reports) / static_cast<double>(updates > 0 ? updates : 1);
    devices.clear();
    InstallLightControlLibrary(nullptr);
}

BENCHMARK(BM_StatusUpdate)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
