/*
 * Keeps the process-wide light state and does every HID transfer for the free functions.
 * findDevices builds a HID manager from the match table, then filters, types and retypes the found
 * lights before publishing them under mutex_ into devices_, info_ and count_; releaseDevices takes
 * them back. Senders resolve a slot to a Target under mutex_ and transfer outside it, through
 * sendWithAttempts; pauses owed to a light are kept by identity in quietUntil_ and waited out
 * before its next transfer. generation_ counts discoveries and releases. Two name-display locks
 * serialise reports and multi-report operations; release ends them, and discovery resets them.
 */
#include "lightcontrol/LightControlLibrary.h"

#include <algorithm>
#include <cstring>

#include "core/DebugLog.h"
#include "core/ProcessWide.h"
#include "lightcontrol/LightReports.h"

namespace {

// Types 1 and 2 only; sendControlCode picks the 64-byte report for 2 and the 8-byte one for 1.
constexpr bool takesControlCode(DeviceTypeCode t) { return IsLegacyCodeLight(t); }
// The 8-byte sender takes every RGB light, type 12 included: the commands treat 12 as an RGB
// light, and leaving it out would make every command fail on it without reaching the light.
constexpr bool takesLightReport(DeviceTypeCode t) { return IsRgbLight(t); }
constexpr bool takesHeadsetReport(DeviceTypeCode t) { return IsHeadsetLight(t); }
constexpr bool takesNameDisplayReport(DeviceTypeCode t) { return IsNameDisplay(t); }

// onInputReport keeps at most this many bytes of a nameplate input report.
constexpr std::size_t kNameplateInputReportSize = 65;
// The unique-ID feature report buffer; readUniqueId builds the ID from its first four bytes.
constexpr std::size_t kFeatureReportSize = 9;

void logLine(const std::string& line) { sharedDebugLog().WriteToLogFile(line); }

}  // namespace

// A null clock is replaced by a RealClock. A null backend makes findDevices fail, and a null main
// loop turns off the thread check.
LightControlLibrary::LightControlLibrary(std::shared_ptr<hid::Backend> backend, std::shared_ptr<Clock> clock,
                                         std::shared_ptr<MainLoop> mainLoop)
    : backend_(std::move(backend)),
      clock_(clock ? std::move(clock) : std::make_shared<RealClock>()),
      mainLoop_(std::move(mainLoop)) {}

LightControlLibrary::~LightControlLibrary() {
    // The manager's callbacks hold only a weak reference; closing stops them.
    if (manager_) manager_->close();
}

// Has no backend, so findDevices on it logs that the manager cannot be created and answers false.
std::shared_ptr<LightControlLibrary> LightControlLibrary::createShared() {
    return std::make_shared<LightControlLibrary>(nullptr, std::make_shared<RealClock>(), nullptr);
}

// Only logs; the operation still runs on whatever thread called it.
void LightControlLibrary::checkMainThread(const char* operation) const {
    if (mainLoop_ && !mainLoop_->isMainThread()) {
        logLine(std::string("kelsalightcontrol: ") + operation + " called off the main thread");
    }
}

// ---- Discovery

void LightControlLibrary::logRefusedOnce(const std::string& identity, hid::Result why) {
    {
        std::lock_guard guard(mutex_);
        // refusedLogged_ remembers each refused identity for the library's life, so the long
        // message appears once per light; the lock is dropped before logging.
        if (!refusedLogged_.insert(identity).second) return;
    }
    logLine("kelsalightcontrol: FindDevices: light " + identity + " cannot be opened (" +
            std::string(std::strerror(static_cast<int>(why & 0xFFFFu))) +
            "): the udev rule that gives the desktop user access to the lights is not installed. "
            "Install it (see README): sudo install -m 0644 resources/udev/70-signalcast.rules "
            "/etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm trigger "
            "--subsystem-match=hidraw, then plug the light in again.");
}

bool LightControlLibrary::findDevices(std::int32_t* count) {
    checkMainThread("FindDevices");
    // Zeroed first so that every false return leaves the count at 0.
    if (count) *count = 0;
    // A discovery makes the name-display locks usable again after a release, on every outcome.
    nameplateOperationLock_.reset();
    nameDisplayReportLock_.reset();

    std::shared_ptr<hid::Manager> manager;
    {
        std::lock_guard guard(mutex_);
        // The manager is copied out and used without mutex_, since opening and listing may take
        // time.
        manager = manager_;
    }
    // A manager is created only once and then reused by later calls, which go straight to listing.
    if (!manager) {
        std::unique_ptr<hid::Manager> created = backend_ ? backend_->createManager() : nullptr;
        if (!created) {
            logLine("kelsalightcontrol: FindDevices: the HID manager cannot be created");
            return false;
        }
        manager = std::move(created);
        std::vector<hid::MatchRule> rules;
        rules.reserve(kDeviceTypeTable.size());
        for (const DeviceTypeRow& row : kDeviceTypeTable) {
            // One matching rule per table row, so matching and typing use the same vendor and
            // product pairs.
            rules.push_back({row.vendorId, row.productId, row.primaryUsage});
        }
        manager->setMatching(std::move(rules));
        // The callbacks capture a weak reference, so the library must be owned by a shared_ptr;
        // otherwise weak_from_this is empty and the callbacks do nothing.
        std::weak_ptr<LightControlLibrary> weak = weak_from_this();
        manager->setMatchedCallback([weak](const std::shared_ptr<hid::Device>&) {
            if (auto self = weak.lock()) self->onMatched();
        });
        manager->setRemovedCallback([weak](const std::shared_ptr<hid::Device>&) {
            if (auto self = weak.lock()) self->onRemoved();
        });
        {
            std::lock_guard guard(mutex_);
            // Published before open, so releaseDevices can close a manager whose open failed.
            manager_ = manager;
        }
        // After a failed open the manager stays set up: the next call goes straight to listing.
        if (const hid::Result opened = manager->open(); opened != hid::kSuccess) {
            logLine("kelsalightcontrol: FindDevices: the HID manager cannot be opened (" +
                    std::to_string(opened) + ")");
            return false;
        }
    }

    // The device list is copied afresh on every call, including calls that reuse the manager.
    std::vector<std::shared_ptr<hid::Device>> found = manager->copyDevices();
    // A light this user may not open is no working light: every report to it would fail.
    std::erase_if(found, [this](const std::shared_ptr<hid::Device>& device) {
        const hid::Result opened = device->openResult();
        if (!hid::isAccessDenied(opened)) return false;
        logRefusedOnce(device->identity(), opened);
        return true;
    });
    // Which lights keep a slot follows the order copyDevices gives; the sixth and later ones are
    // logged and dropped.
    if (found.size() > static_cast<std::size_t>(kMaxKelsaDevices)) {
        for (std::size_t i = kMaxKelsaDevices; i < found.size(); ++i) {
            logLine("kelsalightcontrol: FindDevices: light " + found[i]->identity() + " not listed, only " +
                    std::to_string(kMaxKelsaDevices) + " lights are supported");
        }
        found.resize(kMaxKelsaDevices);
    }

    // Type every light and read the unique IDs before the new list is published, so no other
    // thread sees a light with its type before the unique-ID rule.
    std::vector<DeviceTypeCode> types(found.size(), 0);
    // Shared by all lights: a type that readUniqueId does not read keeps the previous light's
    // value, which is harmless because only 13, 15 and 16 are retyped, and those are RGB types
    // that are always read.
    std::uint32_t uniqueId = 0;
    for (std::size_t j = 0; j < found.size(); ++j) {
        const auto type = DeviceTypeForIds(found[j]->vendorId(), found[j]->productId());
        // An unmatched light still takes a slot with type 0; senders answer kLightNoDevice for it.
        if (!type) {
            logLine("kelsalightcontrol: FindDevices: light " + found[j]->identity() +
                    " matches no row of the table");
            continue;
        }
        types[j] = *type;
        // Only name displays get an input handler, so nameplateInputReport_ only ever holds their
        // reports.
        if (IsNameDisplay(*type)) {
            std::weak_ptr<LightControlLibrary> weak = weak_from_this();
            found[j]->setInputReportHandler([weak](std::span<const std::uint8_t> report) {
                if (auto self = weak.lock()) self->onInputReport(report);
            });
        }
    }
    // A second pass after all types are known; RGB reads may sleep, and it all happens before the
    // list is published.
    for (std::size_t k = 0; k < found.size(); ++k) {
        (void)readUniqueId(*found[k], types[k], uniqueId);
        types[k] = RetypeByUniqueId(types[k], uniqueId);
    }

    const auto n = static_cast<std::int32_t>(found.size());
    {
        std::lock_guard guard(mutex_);
        // Bumped even when nothing was found, so a send still in flight from before does not write
        // into info_.
        ++generation_;
        count_ = n;
        // With no lights, devices_, hasDeviceList_ and info_ stay as they were; count_ 0 alone
        // makes every sender answer kLightNoDevice.
        if (n > 0) {
            for (std::size_t j = 0; j < found.size(); ++j) {
                // Records at and beyond the new count are not touched.
                DeviceInfo& info = info_[j];
                info.byType = types[j];
                // Forget what was last sent, so a replugged light, one that woke up dark or one
                // that moved slot is painted again.
                info.abyReport = {};
                info.abyLastReport = {};
                // The slot's bytes belong to the light that was there: another light starts
                // from the start state instead of taking them over.
                if (slotIdentity_[j] != found[j]->identity()) {
                    info.lightBytes = LightBytes{};
                    slotIdentity_[j] = found[j]->identity();
                }
            }
            devices_ = found;
            hasDeviceList_ = true;
        }
        // Mirrors whether this listing found anything, replacing whatever plug or unplug notices
        // set before.
        devicePlugged_ = n > 0;
    }
    if (count) *count = n;
    return true;
}

// Everything is taken out under mutex_, and callbacks and the manager are torn down outside it.
// info_, slotIdentity_ and shown_ are kept, as is devicePlugged_; count_ 0 makes the senders
// answer kLightNoDevice.
void LightControlLibrary::releaseDevices() {
    checkMainThread("ReleaseDevices");
    std::shared_ptr<hid::Manager> manager;
    std::vector<std::shared_ptr<hid::Device>> devices;
    {
        std::lock_guard guard(mutex_);
        devices.swap(devices_);
        hasDeviceList_ = false;
        manager.swap(manager_);
        count_ = 0;
        ++generation_;
        // Pauses owed to released lights must not delay the next discovery's reads.
        quietUntil_.clear();
    }
    for (const auto& device : devices) {
        // Cleared so a released device no longer reaches onInputReport.
        if (device) device->setInputReportHandler({});
    }
    if (manager) {
        // Cleared before close so no plug or unplug notice reaches the application after the
        // release.
        manager->setMatchedCallback({});
        manager->setRemovedCallback({});
        manager->close();
    }
    // Waiting and later name-display operations end; nobody unlocks a lock it does not hold.
    nameplateOperationLock_.release();
    nameDisplayReportLock_.release();
}

void LightControlLibrary::setHotPlugFunction(HotPlugFunction function) {
    std::lock_guard guard(mutex_);
    // Set under mutex_, so onMatched and onRemoved copy either the old function or the new one in
    // full.
    onPlug_ = std::move(function);
}

void LightControlLibrary::setHotUnPlugFunction(HotPlugFunction function) {
    std::lock_guard guard(mutex_);
    onUnplug_ = std::move(function);
}

// The function is copied under mutex_ and called without it, so it may call back into the library.
// Only the flag changes; the slots stay as the last discovery left them until findDevices runs
// again.
void LightControlLibrary::onMatched() {
    HotPlugFunction function;
    {
        std::lock_guard guard(mutex_);
        devicePlugged_ = true;
        function = onPlug_;
    }
    if (function) function();
}

void LightControlLibrary::onRemoved() {
    HotPlugFunction function;
    {
        std::lock_guard guard(mutex_);
        devicePlugged_ = false;
        function = onUnplug_;
    }
    if (function) function();
}

void LightControlLibrary::onInputReport(std::span<const std::uint8_t> report) {
    std::lock_guard guard(mutex_);
    // Each report replaces the previous one; a shorter report is kept at its own length, and a
    // longer one is cut to 65 bytes.
    const std::size_t n = std::min(report.size(), kNameplateInputReportSize);
    nameplateInputReport_.assign(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<std::uint8_t> LightControlLibrary::nameplateInputReport() const {
    std::lock_guard guard(mutex_);
    return nameplateInputReport_;
}

// RGB lights: up to kUniqueIdAttempts feature reads, with the first one waiting out any pause owed
// to the light. The ID is big-endian: bytes 0x12 0x34 0x56 0x78 give 0x12345678. It is built from
// the buffer whatever the result, so a read that never filled it gives 0.
LightResult LightControlLibrary::readUniqueId(hid::Device& device, DeviceTypeCode type, std::uint32_t& id) {
    if (IsRgbLight(type)) {
        std::array<std::uint8_t, kFeatureReportSize> buffer{};
        std::size_t length = buffer.size();
        hid::Result result = hid::kSuccess;
        for (int attempt = 1; attempt <= kUniqueIdAttempts; ++attempt) {
            if (attempt == 1) settle(device);
            result = device.getReport(hid::ReportType::Feature, 0, buffer, length);
            // An unplugged or refused light cannot answer another attempt.
            if (hid::endsAttempts(result)) break;
            if (result == hid::kSuccess) {
                // On success the pause is recorded rather than slept, so only the light's next
                // transfer waits, and only for what is left of it.
                if (attempt < kUniqueIdAttempts) quietFor(device, kAttemptPause);
                break;
            }
            if (attempt < kUniqueIdAttempts) clock_->sleepFor(kAttemptPause);
        }
        id = (std::uint32_t{buffer[0]} << 24) | (std::uint32_t{buffer[1]} << 16) |
             (std::uint32_t{buffer[2]} << 8) | std::uint32_t{buffer[3]};
        return result;
    }
    if (IsNameDisplay(type)) {
        id = 0;
        // Name displays are not read here: id stays 0, the request is sent only if the report lock
        // is taken, and the send's result is ignored, so this path answers success even after a
        // release.
        if (nameDisplayReportLock_.lock()) {
            const NameDisplayReport request = BuildNameDisplayUniqueIdRequest();
            (void)device.setReport(hid::ReportType::Output, 0, request);
            nameDisplayReportLock_.unlock();
        }
        return kLightSuccess;
    }
    return kLightNoDevice;
}

LightResult LightControlLibrary::getDeviceUniqueId(std::uint8_t slot, std::uint32_t* id) {
    Target target;
    {
        std::lock_guard guard(mutex_);
        // The same checks in the same order as resolveLocked, with RGB or name display as the
        // accepted types; the read then runs outside mutex_.
        if (!devicePlugged_ || count_ == 0) return kLightNoDevice;
        if (slot >= count_ || slot >= kMaxKelsaDevices) return kLightBadArgument;
        const DeviceTypeCode type = info_[slot].byType;
        if (!IsRgbLight(type) && !IsNameDisplay(type)) return kLightNoDevice;
        if (!hasDeviceList_ || devices_.empty()) return kLightNoDevice;
        if (slot >= devices_.size() || !devices_[slot]) return kLightBadArgument;
        target = {devices_[slot], type, generation_};
    }
    std::uint32_t value = 0;
    const LightResult result = readUniqueId(*target.device, target.type, value);
    // id is written even when the read failed.
    if (id) *id = value;
    return result;
}

// ---- Table and state

std::array<DeviceInfo, kMaxKelsaDevices> LightControlLibrary::deviceInfo() const {
    std::lock_guard guard(mutex_);
    return info_;
}

DeviceTypeCode LightControlLibrary::deviceTypeCode(int slot) const {
    // Checked before locking, since info_ has exactly kMaxKelsaDevices records.
    if (slot < 0 || slot >= kMaxKelsaDevices) return 0;
    std::lock_guard guard(mutex_);
    return info_[static_cast<std::size_t>(slot)].byType;
}

std::string LightControlLibrary::deviceIdentity(int slot) const {
    std::lock_guard guard(mutex_);
    // After releaseDevices, devices_ is empty, so every slot answers an empty identity.
    if (slot < 0 || slot >= count_ || static_cast<std::size_t>(slot) >= devices_.size() || !devices_[slot])
        return {};
    return devices_[static_cast<std::size_t>(slot)]->identity();
}

std::int32_t LightControlLibrary::numberOfDevices() const {
    std::lock_guard guard(mutex_);
    return count_;
}

bool LightControlLibrary::devicePlugged() const {
    std::lock_guard guard(mutex_);
    return devicePlugged_;
}

// ---- Senders

LightResult LightControlLibrary::resolveLocked(std::uint8_t slot, bool (*accepts)(DeviceTypeCode),
                                               Target& target) const {
    // Caller holds mutex_. The order fixes the code: with count_ 3, slot 4 is kLightBadArgument;
    // slot 1 holding type 5 asked for a light report is kLightNoDevice.
    if (!devicePlugged_ || count_ == 0) return kLightNoDevice;
    if (slot >= count_ || slot >= kMaxKelsaDevices) return kLightBadArgument;
    const DeviceTypeCode type = info_[slot].byType;
    if (!accepts(type)) return kLightNoDevice;
    if (!hasDeviceList_ || devices_.empty()) return kLightNoDevice;
    if (slot >= devices_.size() || !devices_[slot]) return kLightBadArgument;
    target = {devices_[slot], type, generation_};
    return kLightSuccess;
}

void LightControlLibrary::quietFor(const hid::Device& device, Clock::Duration d) {
    std::lock_guard guard(mutex_);
    // One deadline per identity; a later call replaces an earlier one.
    quietUntil_[device.identity()] = clock_->now() + d;
}

// Takes the deadline out of the map, so each recorded pause is waited out at most once. Example:
// with a deadline of 100 and now at 70, it sleeps 30 clock units; if now is already past 100, it
// does not sleep.
void LightControlLibrary::settle(const hid::Device& device) {
    Clock::Duration until{};
    {
        std::lock_guard guard(mutex_);
        const auto it = quietUntil_.find(device.identity());
        if (it == quietUntil_.end()) return;
        until = it->second;
        quietUntil_.erase(it);
    }
    const Clock::Duration now = clock_->now();
    if (now < until) clock_->sleepFor(until - now);
}

// Waits out any recorded pause, then makes up to kReportAttempts transfers, stopping on success or
// when endsAttempts says further tries are pointless; the last result is the answer.
LightResult LightControlLibrary::sendWithAttempts(hid::Device& device, std::uint8_t reportId,
                                                  std::span<const std::uint8_t> bytes) {
    hid::Result result = hid::kSuccess;
    settle(device);
    for (int attempt = 1; attempt <= kReportAttempts; ++attempt) {
        result = device.setReport(hid::ReportType::Output, reportId, bytes);
        // An unplugged light, or one this user may not open, cannot answer a later attempt.
        if (hid::endsAttempts(result)) break;
        // The sleep comes before the success test, so a success before the last attempt is still
        // followed by one pause, spacing consecutive reports to the light.
        if (attempt < kReportAttempts) clock_->sleepFor(kAttemptPause);
        if (result == hid::kSuccess) break;
    }
    return result;
}

LightResult LightControlLibrary::sendControlCode(std::uint8_t slot, std::uint8_t colourCode) {
    Target target;
    {
        std::lock_guard guard(mutex_);
        if (const LightResult r = resolveLocked(slot, &takesControlCode, target); r != 0) return r;
    }
    // Both legacy reports go out with report ID 0 and the same retry rules.
    if (target.type == 2) {
        const LegacyCodeReport64 report = BuildLegacyCodeReport64(colourCode);
        return sendWithAttempts(*target.device, 0, report);
    }
    const LegacyCodeReport8 report = BuildLegacyCodeReport8(colourCode);
    return sendWithAttempts(*target.device, 0, report);
}

namespace {
// The discovery a light's worker job was issued in; 0 outside such a job.
thread_local std::uint64_t tIssuedInDiscovery = 0;
}  // namespace

// Sets the thread's discovery for the object's lifetime and restores the previous value
// afterwards, so nested scopes unwind correctly.
LightControlLibrary::IssuedIn::IssuedIn(std::uint64_t discovery) : previous_(tIssuedInDiscovery) {
    tIssuedInDiscovery = discovery;
}
LightControlLibrary::IssuedIn::~IssuedIn() { tIssuedInDiscovery = previous_; }

std::uint64_t LightControlLibrary::discovery() const {
    std::lock_guard guard(mutex_);
    return generation_;
}

LightResult LightControlLibrary::sendLightReport(std::uint8_t slot, const LightBytes& bytes) {
    const LightReport8 report = BuildLightReport8(bytes);
    // A job run inside an IssuedIn scope compares against the discovery it was issued in; any
    // other call uses the current one.
    const std::uint64_t issued = tIssuedInDiscovery != 0 ? tIssuedInDiscovery : discovery();
    Target target;
    {
        std::lock_guard guard(mutex_);
        if (!devicePlugged_ || count_ == 0) return kLightNoDevice;
        if (slot >= count_ || slot >= kMaxKelsaDevices) return kLightBadArgument;
        DeviceInfo& info = info_[slot];
        if (!takesLightReport(info.byType)) return kLightNoDevice;
        // Recorded before the list and duplicate checks, so abyReport holds the last report built
        // even when nothing is sent.
        info.abyReport = report;
        if (!hasDeviceList_ || devices_.empty()) return kLightNoDevice;
        // The light already shows this report (as of the discovery the command was issued in).
        const ShownReport& shown = shown_[slot];
        // A report shown under another discovery does not count; it is replaced by a
        // value-initialised report for the comparison.
        if ((shown.issued == issued ? shown.report : LightReport8{}) == report) return kLightSuccess;
        if (slot >= devices_.size() || !devices_[slot]) return kLightBadArgument;
        target = {devices_[slot], info.byType, generation_};
    }
    const LightResult result = sendWithAttempts(*target.device, 0, report);
    if (result == hid::kSuccess) {
        // Only a report that arrived counts as shown; a failed one must be tried again. A
        // discovery in between has forgotten the slot's memory and may have put another light
        // there.
        std::lock_guard guard(mutex_);
        // abyLastReport is written only if no discovery came in between, while shown_ is always
        // stamped with issued, so a command from a newer discovery will not treat it as shown.
        if (generation_ == target.generation) info_[slot].abyLastReport = report;
        shown_[slot] = {report, issued};
    }
    return result;
}

// No duplicate check: every headset command sends its report, with the headset report ID.
LightResult LightControlLibrary::sendHeadsetReport(std::uint8_t slot, const LightBytes& bytes) {
    Target target;
    {
        std::lock_guard guard(mutex_);
        if (const LightResult r = resolveLocked(slot, &takesHeadsetReport, target); r != 0) return r;
    }
    const HeadsetReportBody body = BuildHeadsetReportBody(bytes);
    return sendWithAttempts(*target.device, kHeadsetReportId, body);
}

LightResult LightControlLibrary::sendNameDisplayReport(std::uint8_t slot, const NameDisplayReport& report) {
    // Fails after releaseDevices until the next findDevices. It is held across resolve and send so
    // that name-display reports from different threads never interleave.
    if (!nameDisplayReportLock_.lock()) return kLightNoDevice;
    Target target;
    LightResult result;
    {
        std::lock_guard guard(mutex_);
        result = resolveLocked(slot, &takesNameDisplayReport, target);
    }
    // Name-display reports are sent once, without a pause.
    if (result == kLightSuccess) result = target.device->setReport(hid::ReportType::Output, 0, report);
    nameDisplayReportLock_.unlock();
    return result;
}

LightResult LightControlLibrary::sendNameDisplayLightControl(std::uint8_t slot, const LightBytes& bytes) {
    // The operation lock keeps another multi-report operation from getting between the
    // light-control block and the colour block; each block still takes the report lock in turn.
    if (!nameplateOperationLock_.lock()) return kLightNoDevice;
    // The colour block goes out even when the light-control block failed.
    (void)sendNameDisplayReport(slot, BuildNameDisplayLightControlReport(bytes.byLightControl));
    const LightResult result = sendNameDisplayReport(
        slot, BuildNameDisplayColourReport(bytes.byRedValue, bytes.byGreenValue, bytes.byBlueValue));
    nameplateOperationLock_.unlock();
    return result;
}

// Like resolveLocked, but without the device-list checks, so callers can refuse a slot before
// taking any lock.
LightResult LightControlLibrary::checkNameDisplaySlot(std::uint8_t slot) const {
    std::lock_guard guard(mutex_);
    if (!devicePlugged_ || count_ == 0) return kLightNoDevice;
    if (slot >= count_ || slot >= kMaxKelsaDevices) return kLightBadArgument;
    if (!IsNameDisplay(info_[slot].byType)) return kLightNoDevice;
    return kLightSuccess;
}

LightResult LightControlLibrary::clearTextOnNameDisplay(std::uint8_t slot) {
    // Gives the name-display command's codes first; sendNameDisplayReport checks the slot again
    // under its lock.
    if (const LightResult r = checkNameDisplaySlot(slot); r != kLightSuccess) return r;
    return sendNameDisplayReport(slot, BuildNameDisplayClearReport());
}

LightResult LightControlLibrary::setTextStartOffsetOnNameDisplay(std::uint8_t slot, std::uint8_t offset) {
    if (const LightResult r = checkNameDisplaySlot(slot); r != kLightSuccess) return r;
    return sendNameDisplayReport(slot, BuildNameDisplayOffsetReport(offset));
}

LightResult LightControlLibrary::getNameDisplayDeviceUniqueId(std::uint8_t slot, std::uint32_t* id) {
    // No slot pre-check here, so after a release the answer is kLightNoDevice from the report
    // lock, whatever the slot.
    if (id) *id = 0;
    return sendNameDisplayReport(slot, BuildNameDisplayUniqueIdRequest());
}

// False after releaseDevices until findDevices resets the lock.
bool LightControlLibrary::lockNameDisplayOperation() { return nameplateOperationLock_.lock(); }

void LightControlLibrary::unlockNameDisplayOperation() { nameplateOperationLock_.unlock(); }

// ---- Commands

LightResult LightControlLibrary::slotType(std::uint8_t slot, DeviceTypeCode& type) const {
    std::lock_guard guard(mutex_);
    // Only the range against count_ and the table is checked. Example: with count_ 2, slot 2 is
    // kLightBadArgument. The type may be 0, and the plugged flag is not consulted.
    if (count_ <= static_cast<std::int32_t>(slot) || slot >= kMaxKelsaDevices) {
        return kLightBadArgument;
    }
    type = info_[slot].byType;
    return kLightSuccess;
}

// change runs under mutex_, so it must not call into the library. The bytes copied out are exactly
// what was stored, so the sender sends the state this change produced.
LightResult LightControlLibrary::changeSlotBytes(std::uint8_t slot, bool (*accepts)(DeviceTypeCode),
                                                 const std::function<void(LightBytes&)>& change,
                                                 DeviceTypeCode& type, LightBytes& bytes) {
    std::lock_guard guard(mutex_);
    if (count_ <= static_cast<std::int32_t>(slot) || slot >= kMaxKelsaDevices) {
        return kLightBadArgument;
    }
    DeviceInfo& info = info_[slot];
    if (!accepts(info.byType)) return kLightNoDevice;
    change(info.lightBytes);
    type = info.byType;
    bytes = info.lightBytes;
    return kLightSuccess;
}

// ---- Installation

std::shared_ptr<LightControlLibrary> sharedLightControlLibrary() {
    // Every library call goes through this; the free functions keep the returned shared_ptr only
    // for the length of one call.
    return ProcessWide<LightControlLibrary>::getShared();
}

void InstallLightControlLibrary(std::shared_ptr<LightControlLibrary> library) {
    ProcessWide<LightControlLibrary>::install(std::move(library));
}

// Builds a library from the given backend, clock and loop (a null clock becomes a RealClock),
// installs it, and returns that same instance.
std::shared_ptr<LightControlLibrary> InstallLightControlPlatform(std::shared_ptr<hid::Backend> backend,
                                                                 std::shared_ptr<Clock> clock,
                                                                 std::shared_ptr<MainLoop> mainLoop) {
    auto library =
        std::make_shared<LightControlLibrary>(std::move(backend), std::move(clock), std::move(mainLoop));
    InstallLightControlLibrary(library);
    return library;
}
