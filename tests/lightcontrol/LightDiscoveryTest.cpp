#include <fstream>
#include <sstream>
#include <thread>

#include "core/DebugLog.h"
#include "lightcontrol/LightFixture.h"

namespace {

using LightDiscovery = LightFixture;

TEST_F(LightDiscovery, NoLightGivesTrueWithCountZero) {
    EXPECT_EQ(discover(), 0);
    EXPECT_FALSE(IsDevicePlugged());
    EXPECT_EQ(GetDeviceTypeCode(0), 0);
    EXPECT_EQ(TurnOnRedLight(0), kLightBadArgument);
}

TEST_F(LightDiscovery, EveryTableRowGetsItsType) {
    for (const DeviceTypeRow& row : kDeviceTypeTable) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.vendorId << ":" << row.productId);
        const std::string light = sim->plug(row.vendorId, row.productId, row.primaryUsage);
        EXPECT_EQ(discover(), 1);
        EXPECT_EQ(GetDeviceTypeCode(0), row.type);
        sim->unplug(light);
    }
}

TEST_F(LightDiscovery, OtherUsageOfAKnownPairIsNotMatched) {
    sim->plug(0x1130, 0x0001, 1);  // the row asks for usage 3
    EXPECT_EQ(discover(), 0);
}

TEST_F(LightDiscovery, UniqueIdRetypesOnlyAboveTheThreshold) {
    struct Case {
        std::uint16_t product;
        std::uint32_t uniqueId;
        DeviceTypeCode type;
    };
    const Case cases[] = {
        {0x000A, 1781000000u, 13}, {0x000A, 1781000001u, 22}, {0x000C, 1781000001u, 23},
        {0x0010, 0xFFFFFFFFu, 24}, {0x000B, 1781000001u, 14}, {0x0003, 1781000001u, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.product << " " << c.uniqueId);
        const std::string light = sim->plug(kMakerVendorId, c.product, 1, c.uniqueId);
        EXPECT_EQ(discover(), 1);
        EXPECT_EQ(GetDeviceTypeCode(0), c.type);
        std::uint32_t id = 0;
        EXPECT_EQ(GetDeviceUniqueId(0, &id), kLightSuccess);
        EXPECT_EQ(id, c.uniqueId);
        sim->unplug(light);
    }
}

TEST_F(LightDiscovery, UniqueIdReadRetriesTenTimesWithPauses) {
    const std::string light = sim->plug(kMakerVendorId, 0x000A, 1, 1781000001u);
    sim->failGetReport(light, 9);
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(sim->reportsTo(light).size(), 10u);
    EXPECT_EQ(pausesOf(std::chrono::milliseconds(10)), 9u);  // none after the tenth
    EXPECT_EQ(GetDeviceTypeCode(0), 22);

    // All ten fail: the ID reads as 0 and the type stays.
    sim->failGetReport(light, 10);
    clock->clearSleeps();
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(GetDeviceTypeCode(0), 13);
    EXPECT_EQ(pausesOf(std::chrono::milliseconds(10)), 9u);
    std::uint32_t id = 7;
    sim->failGetReport(light, 10, hid::errnoResult(71));
    EXPECT_EQ(GetDeviceUniqueId(0, &id), hid::errnoResult(71));
    EXPECT_EQ(id, 0u);
}

// Discovery runs on the main thread, which never sleeps: the pause owed after a successful
// unique-ID read is taken by the next transfer to that light, for what is left of it, once.
TEST_F(LightDiscovery, ThePauseAfterAUniqueIdReadIsTakenByTheNextTransfer) {
    (void)sim->plugType(4);
    clock->clearSleeps();
    EXPECT_EQ(discover(), 1);
    EXPECT_TRUE(clock->sleeps().empty());

    clock->advance(std::chrono::milliseconds(4));
    EXPECT_EQ(TurnOnRedLight(0), kLightSuccess);
    auto sleeps = clock->sleeps();
    ASSERT_GE(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0].length, std::chrono::milliseconds(6));
    for (std::size_t i = 1; i < sleeps.size(); ++i)
        EXPECT_EQ(sleeps[i].length, LightControlLibrary::kAttemptPause) << "the reports' own, " << i;

    clock->clearSleeps();
    EXPECT_EQ(TurnOnGreenLight(0), kLightSuccess);
    sleeps = clock->sleeps();
    EXPECT_FALSE(sleeps.empty());
    for (const auto& pause : sleeps) EXPECT_EQ(pause.length, LightControlLibrary::kAttemptPause);
}

TEST_F(LightDiscovery, NameDisplayAsksForItsIdAndTakesInputReports) {
    const std::string plate = sim->plugType(17);
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(GetDeviceTypeCode(0), 17);
    EXPECT_EQ(sim->show(plate).uniqueIdRequests, 1);
    std::uint32_t id = 99;
    EXPECT_EQ(GetDeviceUniqueId(0, &id), kLightSuccess);
    EXPECT_EQ(id, 0u);

    sim->injectInputReport(plate, Bytes(70, 0xAB));
    loop->runPending();
    EXPECT_EQ(library->nameplateInputReport(), Bytes(65, 0xAB));
}

TEST_F(LightDiscovery, ListsAtMostFiveLightsAndLogsTheRest) {
    std::vector<std::string> lights;
    for (int i = 0; i < 7; ++i) lights.push_back(sim->plugType(i < 5 ? 3 : 5));
    EXPECT_EQ(discover(), 5);
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(GetDeviceTypeCode(slot), 3);
    EXPECT_TRUE(sim->reportsTo(lights[5]).empty());  // never touched, not even for its ID

    std::ifstream log(sharedDebugLog().logFile());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(lights[5] + " not listed"), std::string::npos);
    EXPECT_NE(text.str().find(lights[6] + " not listed"), std::string::npos);
}

// A light this user may not open (no udev rule) is not listed, so nothing tries to drive it; the
// debug log says so once, with the way to give access.
TEST_F(LightDiscovery, ALightThatCannotBeOpenedIsNotListedAndLoggedOnce) {
    const std::string refused = sim->plugType(4);
    const std::string usable = sim->plugType(5);
    sim->failDeviceOpen(refused);
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(GetDeviceTypeCode(0), 5);
    EXPECT_EQ(GetDeviceIdentity(0), usable);
    EXPECT_EQ(discover(), 1);
    EXPECT_TRUE(sim->reportsTo(refused).empty());

    std::ifstream log(sharedDebugLog().logFile());
    std::stringstream text;
    text << log.rdbuf();
    const std::string said = refused + " cannot be opened (Permission denied)";
    const std::size_t first = text.str().find(said);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.str().find(said, first + 1), std::string::npos) << "said once";
    EXPECT_NE(text.str().find("udevadm trigger --subsystem-match=hidraw"), std::string::npos);
}

TEST_F(LightDiscovery, SlotsFollowTheEnumerationOrder) {
    const std::string a = sim->plugType(3);
    const std::string b = sim->plugType(17);
    sim->setEnumerationOrder({b, a});
    EXPECT_EQ(discover(), 2);
    EXPECT_EQ(GetDeviceTypeCode(0), 17);
    EXPECT_EQ(GetDeviceTypeCode(1), 3);
}

TEST_F(LightDiscovery, ManagerIsSetUpOnceUntilReleased) {
    sim->plugType(4);
    int plugs = 0;
    RegisterForOnUsbHidDeviceHotPlugCallBack([&plugs] { ++plugs; });
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(plugs, 1);  // the light already attached is reported once the loop runs
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(plugs, 1);  // no second manager, no second report
    EXPECT_EQ(sim->liveManagers(), 1u);

    ReleaseDevices();
    EXPECT_EQ(GetNumberOfKelsaDevices(), 0);
    EXPECT_EQ(sim->liveManagers(), 0u);
    EXPECT_EQ(TurnOnRedLight(0), kLightBadArgument);
    EXPECT_EQ(discover(), 1);
    EXPECT_EQ(sim->openManagers(), 1u);
    EXPECT_EQ(plugs, 2);  // a new manager, set up in full, registrations kept
}

TEST_F(LightDiscovery, ManagerFailuresReturnFalseAndRecover) {
    sim->plugType(4);
    std::int32_t count = -1;
    sim->failCreateManager(1);
    EXPECT_FALSE(FindDevices(&count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sim->liveManagers(), 0u);

    sim->failOpen(1);
    EXPECT_FALSE(FindDevices(&count));
    EXPECT_EQ(sim->liveManagers(), 1u);
    // The manager stays set up; the next call goes straight to the listing.
    EXPECT_TRUE(FindDevices(&count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sim->liveManagers(), 1u);
}

TEST_F(LightDiscovery, PlugAndUnplugNoticesSetTheFlagAndCallTheApplication) {
    const std::string a = sim->plugType(4);
    sim->plugType(4);
    EXPECT_EQ(discover(), 2);
    std::vector<std::string> calls;
    RegisterForOnUsbHidDeviceHotPlugCallBack([&] { calls.push_back("plug"); });
    RegisterForOnUsbHidDeviceHotUnPlugCallBack([&] { calls.push_back("unplug"); });

    sim->unplug(a);
    loop->runPending();
    EXPECT_FALSE(IsDevicePlugged());
    // Until the next discovery every light answers "no device", the remaining one too.
    EXPECT_EQ(TurnOnRedLight(1), kLightNoDevice);

    RegisterForOnUsbHidDeviceHotUnPlugCallBack(nullptr);
    sim->plugType(3);
    loop->runPending();
    EXPECT_TRUE(IsDevicePlugged());
    EXPECT_EQ(calls, (std::vector<std::string>{"unplug", "plug"}));
}

TEST_F(LightDiscovery, ReleaseEndsAWaitingNameDisplayOperation) {
    sim->plugType(17);
    EXPECT_EQ(discover(), 1);
    auto held = std::make_unique<NameDisplayOperationLock>();
    ASSERT_TRUE(held->acquired());
    LightResult waiterResult = 1;
    std::thread waiter([&] { waiterResult = SendNameDisplayLightControlCommand(0, 1, 2, 3, 0); });
    ReleaseDevices();
    waiter.join();
    EXPECT_EQ(waiterResult, kLightNoDevice);
    EXPECT_FALSE(NameDisplayOperationLock().acquired());
    held.reset();  // the holder still unlocks its own lock

    EXPECT_EQ(discover(), 1);
    EXPECT_TRUE(NameDisplayOperationLock().acquired());
    EXPECT_EQ(SendNameDisplayLightControlCommand(0, 1, 2, 3, 0), kLightSuccess);
}

// A discovery on the main thread while another thread sends must not free the device under the
// sender (run under the sanitizers).
TEST_F(LightDiscovery, DiscoveryWhileAnotherThreadSends) {
    sim->plugType(4);
    EXPECT_EQ(discover(), 1);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (std::uint8_t level = 0; !stop; ++level) (void)SetRedColorBrightnessLevel(0, level);
    });
    for (int i = 0; i < 50; ++i) {
        const auto lights = sim->pluggedLights();
        sim->unplug(lights.front());
        sim->plugType(i % 2 ? 4 : 6);
        std::int32_t count = 0;
        EXPECT_TRUE(FindDevices(&count));
        loop->runPending();
    }
    stop = true;
    sender.join();
    EXPECT_EQ(GetNumberOfKelsaDevices(), 1);
}

}  // namespace
