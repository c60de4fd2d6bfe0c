// Cost of the settings paths that run at start-up: the first-run defaults with their file write,
// and loading a full settings file into a new store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"

namespace {

std::filesystem::path benchFolder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("signalcast-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_FirstRunDefaultsWithFileWrite(benchmark::State& state) {
    const auto dir = benchFolder("defaults");
    const Localizer table(Localizer::defaultTable());
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dir / "settings.json");
        {
            ConfigurationSettings settings(dir / "settings.json");
            state.ResumeTiming();
            settings.Settings_WriteDefaultValues(table);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirstRunDefaultsWithFileWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LoadFullSettingsFile(benchmark::State& state) {
    const auto dir = benchFolder("load");
    {
        ConfigurationSettings settings(dir / "settings.json");
        for (std::size_t i = 0; i < Key::kCount; ++i) {
            const Key key = *Key::fromIndex(i);
            settings.store(key, "value of " + std::string(key.name()));
        }
        settings.flush();
    }
    for (auto _ : state) {
        ConfigurationSettings settings(dir / "settings.json");
        benchmark::DoNotOptimize(settings.read(PlainKey::DevicesMuted));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadFullSettingsFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A damaged file (one missing comma near the top): the load keeps what it can, moves the file aside
// and fills every missing key from the first-run values. Target: under 5 ms.
void BM_LoadDamagedFileWithDefaultsFill(benchmark::State& state) {
    const auto dir = benchFolder("damaged");
    const Localizer table(Localizer::defaultTable());
    std::string text = R"({"ApplicationRunningFirstTime": "No" "DevicesMuted": "Yes")";
    for (std::size_t i = 0; i < Key::kCount; ++i) {
        const Key key = *Key::fromIndex(i);
        text += ",\n  \"" + std::string(key.name()) + "\": \"value\"";
    }
    text += "\n}\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "settings.json", std::ios::binary) << text;
        state.ResumeTiming();
        {
            ConfigurationSettings settings(dir / "settings.json");
            benchmark::DoNotOptimize(settings.read(PlainKey::DevicesMuted));
            state.PauseTiming();  // the write at the end is not part of the load
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadDamagedFileWithDefaultsFill)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
