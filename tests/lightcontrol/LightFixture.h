#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

// A fresh light library over simulated lights, a virtual clock and a manual main loop.
class LightFixture : public ::testing::Test {
protected:
    LightFixture()
        : clock(std::make_shared<VirtualClock>()),
          loop(std::make_shared<ManualMainLoop>(*clock)),
          sim(std::make_shared<hid::sim::SimBackend>(*loop, *clock)),
          library(InstallLightControlPlatform(sim, clock, loop)) {}
    ~LightFixture() override { InstallLightControlLibrary(nullptr); }

    // Discovery as the application runs it, with the main loop pumped afterwards.
    std::int32_t discover() {
        std::int32_t count = -1;
        EXPECT_TRUE(FindDevices(&count));
        loop->runPending();
        return count;
    }
    std::vector<hid::sim::RecordedReport> outputs(const std::string& light) const {
        return sim->outputsTo(light);
    }
    std::size_t pausesOf(Clock::Duration length) const {
        std::size_t n = 0;
        for (const auto& s : clock->sleeps()) n += s.length == length ? 1 : 0;
        return n;
    }

    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<ManualMainLoop> loop;
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<LightControlLibrary> library;
};

using Bytes = std::vector<std::uint8_t>;
