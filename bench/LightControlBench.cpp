// A status-like command sequence (composed colour, flash, tune) on simulated lights with a
// virtual clock: the CPU cost of building and sending light reports, per report.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

namespace {

void showStatus(std::uint8_t slot, bool ringing) {
    // Two statuses in turn, so no report repeats the last one sent and is skipped.
    (void)TurnOnRGBLights(slot, ringing ? 255 : 0, ringing ? 0 : 150, 0);
    (void)(ringing ? StartLightFlash(slot) : StopLightFlash(slot));
    (void)SelectLightFlashSpeed(slot, ringing ? 3 : 1);
    (void)SelectMusicToPlay(slot, ringing ? 5 : 2);
    (void)SetMusicVolume(slot, ringing ? 12 : 4);
    (void)(ringing ? StartMusicPlay(slot) : StopMusicPlay(slot));
}

void BM_StatusSequence(benchmark::State& state) {
    const auto lights = static_cast<int>(state.range(0));
    auto clock = std::make_shared<VirtualClock>();
    auto loop = std::make_shared<ManualMainLoop>(*clock);
    auto sim = std::make_shared<hid::sim::SimBackend>(*loop, *clock);
    InstallLightControlPlatform(sim, clock, loop);
    for (int i = 0; i < lights; ++i) sim->plugType(16);
    std::int32_t count = 0;
    if (!FindDevices(&count) || count != lights) state.SkipWithError("discovery failed");
    loop->runPending();
    sim->clearReports();

    std::size_t reports = 0;
    bool ringing = false;
    for (auto _ : state) {
        ringing = !ringing;
        for (int slot = 0; slot < lights; ++slot) showStatus(static_cast<std::uint8_t>(slot), ringing);
        // Keep the records and the recorded pauses from growing without bound.
        reports += sim->reports().size();
        sim->clearReports();
        clock->clearSleeps();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(reports));
    state.counters["reports_per_sequence"] =
        benchmark::Counter(static_cast<double>(reports) / static_cast<double>(state.iterations()) / lights);
    InstallLightControlLibrary(nullptr);
}

}  // namespace

BENCHMARK(BM_StatusSequence)->Arg(1)->Arg(5);
