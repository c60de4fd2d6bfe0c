#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MainLoop.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/ReleasableLock.h"
#include "lightcontrol/hid/HidManager.h"

// The state behind the light control library's free functions: the HID manager, the device list,
// the device table and the name-display locks. The composition root installs one instance
// (production: the Linux backend and the real clock; tests: simulated lights and a virtual
// clock); installing a fresh one starts from zero state.
//
// Locking: one short state lock guards everything here. Senders copy what they need (the device
// as a shared_ptr, the slot's bytes) and send without it, so a discovery never frees a device
// another thread is sending to and no lock is held across the pauses between attempts.
class LightControlLibrary : public std::enable_shared_from_this<LightControlLibrary> {
public:
    // A report is tried up to 50 times and a unique ID read up to 10 times, pausing 10 ms after
    // every attempt but the last, the successful one included (after a successful unique-ID read
    // the next transfer to the light takes that pause).
    static constexpr int kReportAttempts = 50;
    static constexpr int kUniqueIdAttempts = 10;
    static constexpr Clock::Duration kAttemptPause = std::chrono::milliseconds(10);

    // backend may be null (discovery then fails); mainLoop may be null (no main-thread check).
    LightControlLibrary(std::shared_ptr<hid::Backend> backend, std::shared_ptr<Clock> clock,
                        std::shared_ptr<MainLoop> mainLoop);
    ~LightControlLibrary();
    LightControlLibrary(const LightControlLibrary&) = delete;
    LightControlLibrary& operator=(const LightControlLibrary&) = delete;

    // Without an installed instance: no backend and the real clock.
    static std::shared_ptr<LightControlLibrary> createShared();

    Clock& clock() const { return *clock_; }

    // The discovery in force (a count bumped by every discovery and release).
    std::uint64_t discovery() const;
    // Marks the commands run in its scope as issued in the given discovery, for work handed to
    // a light's worker: a light report compares with the report last shown in the discovery its
    // command was issued in, so work queued before a rediscovery is sent, or skipped, as it
    // would have been at its call, and work queued after it paints the light again.
    class IssuedIn {
    public:
        explicit IssuedIn(std::uint64_t discovery);
        ~IssuedIn();
        IssuedIn(const IssuedIn&) = delete;
        IssuedIn& operator=(const IssuedIn&) = delete;

    private:
        std::uint64_t previous_;
    };

    // Discovery.
    bool findDevices(std::int32_t* count);
    void releaseDevices();
    void setHotPlugFunction(HotPlugFunction function);
    void setHotUnPlugFunction(HotPlugFunction function);
    LightResult getDeviceUniqueId(std::uint8_t slot, std::uint32_t* id);

    // Table and state.
    std::array<DeviceInfo, kMaxKelsaDevices> deviceInfo() const;
    DeviceTypeCode deviceTypeCode(int slot) const;
    std::string deviceIdentity(int slot) const;
    std::int32_t numberOfDevices() const;
    bool devicePlugged() const;
    // The last input report of a name display (up to 65 bytes); nothing in the system reads it.
    std::vector<std::uint8_t> nameplateInputReport() const;

    // Senders.
    LightResult sendControlCode(std::uint8_t slot, std::uint8_t colourCode);
    LightResult sendLightReport(std::uint8_t slot, const LightBytes& bytes);
    LightResult sendHeadsetReport(std::uint8_t slot, const LightBytes& bytes);
    LightResult sendNameDisplayReport(std::uint8_t slot, const NameDisplayReport& report);
    LightResult sendNameDisplayLightControl(std::uint8_t slot, const LightBytes& bytes);
    LightResult clearTextOnNameDisplay(std::uint8_t slot);
    LightResult setTextStartOffsetOnNameDisplay(std::uint8_t slot, std::uint8_t offset);
    LightResult getNameDisplayDeviceUniqueId(std::uint8_t slot, std::uint32_t* id);
    LightResult checkNameDisplaySlot(std::uint8_t slot) const;

    // The name-display operation lock (false: released, the operation must end).
    bool lockNameDisplayOperation();
    void unlockNameDisplayOperation();

    // Commands: the slot test (slot below the count and below five, else kLightBadArgument), the
    // type test (accepts(type), else kLightNoDevice), then change(the slot's bytes). On success
    // type and bytes receive the slot's type and its changed bytes.
    LightResult changeSlotBytes(std::uint8_t slot, bool (*accepts)(DeviceTypeCode),
                                const std::function<void(LightBytes&)>& change, DeviceTypeCode& type,
                                LightBytes& bytes);
    // The slot test alone; type receives the slot's type.
    LightResult slotType(std::uint8_t slot, DeviceTypeCode& type) const;

private:
    struct Target {
        std::shared_ptr<hid::Device> device;
        DeviceTypeCode type = 0;
        std::uint64_t generation = 0;
    };
    // Steps common to the senders, under the state lock: plugged and counted, slot, type, list.
    LightResult resolveLocked(std::uint8_t slot, bool (*accepts)(DeviceTypeCode), Target& target) const;
    LightResult sendWithAttempts(hid::Device& device, std::uint8_t reportId,
                                 std::span<const std::uint8_t> bytes);
    LightResult readUniqueId(hid::Device& device, DeviceTypeCode type, std::uint32_t& id);
    // The pause after a successful unique-ID read is owed by the next transfer to that light, not
    // by the discovery: discovery runs on the main thread, which never sleeps, while the light
    // still hears nothing from us for the pause. quietFor records it; settle pays what is left.
    void quietFor(const hid::Device& device, Clock::Duration d);
    void settle(const hid::Device& device);
    // Says in the debug log, once per light, that it cannot be opened and how to give access.
    void logRefusedOnce(const std::string& identity, hid::Result why);
    void onMatched();
    void onRemoved();
    void onInputReport(std::span<const std::uint8_t> report);
    void checkMainThread(const char* operation) const;

    const std::shared_ptr<hid::Backend> backend_;
    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<MainLoop> mainLoop_;

    mutable std::mutex mutex_;
    std::shared_ptr<hid::Manager> manager_;
    std::vector<std::shared_ptr<hid::Device>> devices_;
    bool hasDeviceList_ = false;
    std::int32_t count_ = 0;
    std::set<std::string> refusedLogged_;                // lights already said to be out of reach
    std::map<std::string, Clock::Duration> quietUntil_;  // by light identity: no transfer before
    bool devicePlugged_ = false;
    std::array<DeviceInfo, kMaxKelsaDevices> info_{};
    std::array<std::string, kMaxKelsaDevices> slotIdentity_{};
    // The light report last sent to each slot and the discovery its command was issued in.
    struct ShownReport {
        std::array<std::uint8_t, 8> report{};
        std::uint64_t issued = 0;
    };
    std::array<ShownReport, kMaxKelsaDevices> shown_{};
    std::uint64_t generation_ = 0;  // bumped by every discovery and release
    HotPlugFunction onPlug_;
    HotPlugFunction onUnplug_;
    std::vector<std::uint8_t> nameplateInputReport_;

    ReleasableLock nameplateOperationLock_;  // a whole multi-report name-display operation
    ReleasableLock nameDisplayReportLock_;   // one name-display report
};

// The installed instance (created on first use when none was installed).
std::shared_ptr<LightControlLibrary> sharedLightControlLibrary();
// Installs a library instance; tests install a fresh one to start from zero state.
void InstallLightControlLibrary(std::shared_ptr<LightControlLibrary> library);
// Builds and installs a fresh library over the given backend, clock and main loop.
std::shared_ptr<LightControlLibrary> InstallLightControlPlatform(std::shared_ptr<hid::Backend> backend,
                                                                 std::shared_ptr<Clock> clock,
                                                                 std::shared_ptr<MainLoop> mainLoop);
