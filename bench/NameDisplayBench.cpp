// A 20-character name drawn with pixel commands in font 19 on a simulated name display with a
// virtual clock: the CPU cost of laying out the text and building and sending its reports (the
// display's own pauses pass instantly).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

namespace {

void BM_PixelTextFont19(benchmark::State& state) {
    const std::string name = "Maximilian Schneider";  // 20 characters
    auto clock = std::make_shared<VirtualClock>();
    auto loop = std::make_shared<ManualMainLoop>(*clock);
    auto sim = std::make_shared<hid::sim::SimBackend>(*loop, *clock);
    InstallLightControlPlatform(sim, clock, loop);
    sim->plugType(17);
    std::int32_t count = 0;
    if (!FindDevices(&count) || count != 1) state.SkipWithError("discovery failed");
    loop->runPending();
    sim->clearReports();

    std::size_t reports = 0;
    for (auto _ : state) {
        if (DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, name, 19) != kLightSuccess)
            state.SkipWithError("drawing failed");
        // Keep the records and the recorded pauses from growing without bound.
        reports += sim->reports().size();
        sim->clearReports();
        clock->clearSleeps();
    }
    state.counters["reports_per_text"] =
        benchmark::Counter(static_cast<double>(reports) / static_cast<double>(state.iterations()));
    InstallLightControlLibrary(nullptr);
}

}  // namespace

BENCHMARK(BM_PixelTextFont19)->Unit(benchmark::kMicrosecond);
