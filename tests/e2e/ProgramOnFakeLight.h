#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <umockdev.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lightcontrol/hid/sim/LightShow.h"
#include "support/Patience.h"
#include "support/TempFolder.h"
#include "support/umockdev/FakeHidrawNode.h"

class ConfigurationSettings;

// What a light shows after these writes to its hidraw node (report ID first, as written).
hid::sim::LightShow ShownByWrites(const std::vector<FakeHidrawNode::Bytes>& writes);
// Whether the light is on after these writes with exactly these colour channels lit.
bool ShowsChannels(const std::vector<FakeHidrawNode::Bytes>& writes, bool red, bool green, bool blue);

// The signalcast program against one fake hidraw light (a mini light of the maker's range in
// slot 0), with private settings and data folders and offscreen. Needs umockdev-wrapper: the
// child program inherits the preload and talks to this fixture's node handlers.
class ProgramOnFakeLight : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kStartBound = kPatience;
    static constexpr std::chrono::seconds kQuitBound = kPatience;

    void SetUp() override;
    void TearDown() override;

    // The first-run settings of a user past the first run, with the user's own choices on top.
    void writeSettings(const std::function<void(ConfigurationSettings&)>& choices);
    // Starts the program (asserts on failure), under the given command when there is one (its
    // arguments first).
    void start(std::vector<std::string> wrapper = {});
    // The child's exit status, or -1 when it did not end within the bound.
    int waitForExit(std::chrono::seconds bound);
    // SIGTERM, then the program must end cleanly within the bound.
    void quit();

    // Plugs in one more light of the same kind (hidraw1, then hidraw2, ...) while the program
    // runs; node records what is written to it and must outlive the test.
    void plugLight(FakeHidrawNode& node);

    std::size_t writeCount() { return node_.writes().size(); }
    std::string debugLog() const;

    TempFolder folder_;
    UMockdevTestbed* testbed_ = umockdev_testbed_new();
    UMockdevIoctlBase* base_ = nullptr;
    FakeHidrawNode node_;  // feature reads (the unique ID) answer zeros
    pid_t child_ = -1;

private:
    // Adds light n (hidraw<n>) to the testbed with its node's handlers on a new base.
    void addLight(int n, FakeHidrawNode& node, UMockdevIoctlBase*& base);

    std::vector<UMockdevIoctlBase*> pluggedBases_;
};
