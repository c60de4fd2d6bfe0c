/*
 * Drives one light from the main window by wrapping each light command with the slot and the
 * discovery of the moment it was asked for, and posting it to a LightWorker that runs the jobs in
 * order. The text settings are shared with other threads and read and written under textsMutex_.
 * Software blinking for legacy lights runs on the same worker as a chain of cycles, each cycle
 * posting the next one. A loop number lets a replaced loop stop, and a stop count lets a start
 * that was decided before a stop be refused. The wait methods flush the worker or wait for the
 * loop's end within a bound, and log when that bound runs out.
 */
#include "devices/OrventDevices.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/DebugLog.h"
#include "devices/CustomColour.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"

namespace {

// Sets of this model object (the library has its own per command).
constexpr bool isFlashCapable(DeviceTypeCode t) {
    return (t >= 3 && t <= 9) || (t >= 13 && t <= 17) || (t >= 21 && t <= 24);
}

// One row per colour choice; Custom is last, and its levels come from the stored RGB text.
enum class ColourRow { Red, Green, Yellow, Purple, Cyan, Blue, White, Orange, NoColor, Custom };

// A localization key and its row; showColour compares the key's localized text, not the key
// itself.
struct ColourKey {
    std::string_view key;
    ColourRow row;
};

// Compared in this order; the first equal text wins.
constexpr ColourKey kColourKeys[] = {
    {"color-red", ColourRow::Red},         {"color-green", ColourRow::Green},
    {"color-yellow", ColourRow::Yellow},   {"color-purple", ColourRow::Purple},
    {"color-cyan", ColourRow::Cyan},       {"color-blue", ColourRow::Blue},
    {"color-white", ColourRow::White},     {"color-orange", ColourRow::Orange},
    {"color-noColor", ColourRow::NoColor}, {"color-customColor", ColourRow::Custom},
};

}  // namespace

// An empty localize falls back to KeyAsText, so text() always has a function to call.
OrventDevices::OrventDevices(MainWindowServices& mainUi, const StatusLookSources& sources, Clock& clock,
                             Localize localize, LightWorker::Handoff handoff)
    : mainUi_(mainUi),
      sources_(sources),
      clock_(clock),
      localize_(localize ? std::move(localize) : Localize(KeyAsText)),
      worker_(handoff) {}

// The flag is set under the start lock, so no loop start can interleave with it; nothing here
// waits for the cycle under way to end.
OrventDevices::~OrventDevices() {
    // The cycle in progress ends the loop; the worker then runs out its queue as it goes.
    std::lock_guard start(blinkStartMutex_);
    bStopBlinking_ = true;
}

// Back to no light (slot -1) with the default colour, speed, brightness, tune, volume and ring
// mode; the settings hold localized texts, which showColour and waitBlinkPhase compare later.
void OrventDevices::Init() {
    nDeviceIndex_ = -1;
    byDeviceType_ = 0;
    {
        std::lock_guard lock(textsMutex_);
        connectedApplication_ = "NOAPP";
        settings_.lightColorRGB = "255,0,0";
        settings_.lightColor = text("color-red");
        settings_.flashSpeed = text("flash-value-medium");
        settings_.lightBrightness = text("brightness-value-full");
        settings_.selectMusic = "Standard";
        settings_.volumeLevel = "100 %";
        settings_.ringMode = text("ringmode-value-playOnce");
    }
    bStopBlinking_ = true;
    bUpdateKelsaSound_ = false;
    bBlinkingInProgress_ = false;
    bWait_ = false;
    bDiagnosticsMode_ = false;
    nIdentifications_ = 0;
}

std::string OrventDevices::text(std::string_view key) const { return localize_(key); }

void OrventDevices::SetbIdentificationMode(bool value) {
    if (value) {
        // Each true adds one to the count.
        ++nIdentifications_;
        return;
    }
    int n = nIdentifications_.load();
    // Takes one off without going below zero: a failed compare_exchange_weak reloads n, and the
    // loop tries again or stops once n is 0, so a false at 0 leaves 0.
    while (n > 0 && !nIdentifications_.compare_exchange_weak(n, n - 1)) {
    }
}

// ---- Text fields

#define SIGNALCAST_TEXT_FIELD(Setter, Getter, member) \
    void OrventDevices::Setter(std::string value) {   \
        std::lock_guard lock(textsMutex_);            \
        member = std::move(value);                    \
    }                                                 \
    std::string OrventDevices::Getter() const {       \
        std::lock_guard lock(textsMutex_);            \
        return member;                                \
    }

// Each expansion makes a setter and a getter under textsMutex_; the getter returns a copy.
SIGNALCAST_TEXT_FIELD(SetDeviceName, deviceName, deviceName_)
SIGNALCAST_TEXT_FIELD(SetConnectedApplication, connectedApplication, connectedApplication_)
SIGNALCAST_TEXT_FIELD(SetlightColorRGB, lightColorRGB, settings_.lightColorRGB)
SIGNALCAST_TEXT_FIELD(SetlightColor, lightColor, settings_.lightColor)
SIGNALCAST_TEXT_FIELD(SetflashSpeed, flashSpeed, settings_.flashSpeed)
SIGNALCAST_TEXT_FIELD(SetlightBrightness, lightBrightness, settings_.lightBrightness)
SIGNALCAST_TEXT_FIELD(SetselectMusic, selectMusic, settings_.selectMusic)
SIGNALCAST_TEXT_FIELD(SetvolumeLevel, volumeLevel, settings_.volumeLevel)
SIGNALCAST_TEXT_FIELD(SetringMode, ringMode, settings_.ringMode)

#undef SIGNALCAST_TEXT_FIELD

OrventDevices::LightSettings OrventDevices::settings() const {
    // The whole set is copied under one lock, so no field comes from a different moment than the
    // others.
    std::lock_guard lock(textsMutex_);
    return settings_;
}

// ---- The light's work

void OrventDevices::toLight(std::function<void(std::uint8_t slot)> command) {
    // The slot and the discovery are captured when the command is asked for, so the job addresses
    // that light even when the selection changes before the worker runs it. The command runs while
    // the IssuedIn object made from that discovery is in scope.
    post(
        [slot = slotByte(), issued = sharedLightControlLibrary()->discovery(), command = std::move(command)] {
            const LightControlLibrary::IssuedIn discovery(issued);
            command(slot);
        });
}

void OrventDevices::post(LightWorker::Job job) {
    // Work asked for while the light blinks shows at once, as a preview must, and the loop goes on
    // with its phases; work asked for after a stop follows the end of the cycle in progress, as the
    // stop's callers expect.
    worker_.post(std::move(job), !bStopBlinking_);
}

void OrventDevices::Pause(Clock::Duration d) {
    // The sleep runs on the worker, so it delays the jobs posted after it, not the caller.
    post([this, d] { clock_.sleepFor(d); });
}

bool OrventDevices::WaitForLightWork(std::chrono::milliseconds bound) {
    // A flush that runs out its bound is logged and answered false.
    if (worker_.flush(bound)) return true;
    logWorkNotEnded();
    return false;
}

bool OrventDevices::WaitForLightWorkUntil(Clock::Duration deadline) {
    // The worker's flush waits in real time: the clock is asked again after each wait, since a
    // clock other than the real one may have moved less (or more) meanwhile.
    for (;;) {
        // The clamp keeps the wait from going negative once the deadline has passed. With a
        // deadline of 3 s and now at 2.4 s, the wait is 600 ms; the ceiling turns a remainder of
        // 0.3 ms into 1 ms instead of 0.
        const Clock::Duration left = std::max(deadline - clock_.now(), Clock::Duration{0});
        if (worker_.flush(std::chrono::ceil<std::chrono::milliseconds>(left))) return true;
        // A flush that timed out before the clock reached the deadline is tried again with the new
        // remainder.
        if (clock_.now() >= deadline) break;
    }
    logWorkNotEnded();
    return false;
}

void OrventDevices::logWorkNotEnded() const {
    sharedDebugLog().WriteToLogFile("OrventDevices: the work of light " + std::to_string(nDeviceIndex_) +
                                    " did not end in time; not waiting for it any longer");
}

// ---- Colour

void OrventDevices::showColour(bool legacyVariant) {
    // The type is read once, so the check and the queued command agree on it.
    const DeviceTypeCode type = byDeviceType_;
    if (legacyVariant && !IsLegacyCodeLight(type)) return;
    std::string colour;
    std::string rgb;
    {
        // Both texts are copied under the lock, so the job uses the values of this call even if
        // they change before it runs.
        std::lock_guard lock(textsMutex_);
        colour = settings_.lightColor;
        rgb = settings_.lightColorRGB;
    }
    std::optional<ColourRow> row;
    for (const ColourKey& k : kColourKeys) {
        // The legacy variant stops before the Custom row; a custom colour then matches nothing,
        // and nothing is sent.
        if (legacyVariant && k.row == ColourRow::Custom) break;
        if (colour == text(k.key)) {
            row = k.row;
            break;
        }
    }
    // A colour text that matches no localized key sends no command.
    if (!row) return;
    toLight([row = *row, type, legacyVariant, rgb = std::move(rgb)](std::uint8_t slot) {
        switch (row) {
            case ColourRow::Red:
                (void)::TurnOnRedLight(slot);
                break;
            case ColourRow::Green:
                (void)::TurnOnGreenLight(slot);
                break;
            case ColourRow::Yellow:
                (void)::TurnOnYellowLight(slot);
                break;
            case ColourRow::Purple:
                (void)::TurnOnMagentaLight(slot);
                break;
            case ColourRow::Cyan:
                (void)::TurnOnCyanLight(slot);
                break;
            case ColourRow::Blue:
                (void)::TurnOnBlueLight(slot);
                break;
            case ColourRow::White:
                (void)::TurnOnWhiteLight(slot);
                break;
            case ColourRow::Orange:
                // The legacy lights have no orange; yellow is the nearest they show.
                if (legacyVariant || IsLegacyCodeLight(type)) {
                    (void)::TurnOnYellowLight(slot);
                } else {
                    (void)::TurnOnOrangeLight(slot);
                }
                break;
            case ColourRow::NoColor:
                (void)::TurnOffLight(slot);
                break;
            case ColourRow::Custom:
                // An RGB text that ParseCustomColour rejects sends nothing.
                if (const auto levels = ParseCustomColour(rgb)) {
                    (void)::TurnOnRGBLights(slot, (*levels)[0], (*levels)[1], (*levels)[2]);
                }
                break;
        }
    });
}

void OrventDevices::UpdateDovovIdazaColor() { showColour(false); }
void OrventDevices::UpdateDovovIdazaColorForKelsaDevices1020() { showColour(true); }

void OrventDevices::TurnOnGreenLight() {
    toLight([](std::uint8_t slot) { (void)::TurnOnGreenLight(slot); });
}
void OrventDevices::TurnOnYellowLight() {
    toLight([](std::uint8_t slot) { (void)::TurnOnYellowLight(slot); });
}
void OrventDevices::TurnOnRedLight() {
    toLight([](std::uint8_t slot) { (void)::TurnOnRedLight(slot); });
}
void OrventDevices::TurnOnMagentaLight() {
    toLight([](std::uint8_t slot) { (void)::TurnOnMagentaLight(slot); });
}
void OrventDevices::TurnOnOrangeLight() {
    toLight([](std::uint8_t slot) { (void)::TurnOnOrangeLight(slot); });
}

// ---- Resets

void OrventDevices::ResetDovovIdazaForKelsaDevices1020() {
    // The legacy lights are only turned off; other types get nothing here.
    if (IsLegacyCodeLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::TurnOffLight(slot); });
}

void OrventDevices::ResetDovovidaza() {
    if (IsLegacyCodeLight(byDeviceType_)) {
        // Legacy lights are reset by ending the blink loop and turning the light off; the others
        // are reset by the stop and clear commands of their type.
        ResetKelsaUSB1020Device();
    } else {
        ResetKelsaUSB30Device();
    }
}

void OrventDevices::ResetKelsaUSB1020Device() {
    // No wait for the loop: the worker runs the off report after the cycle in progress.
    SetbStopBlinking(true);
    toLight([](std::uint8_t slot) { (void)::TurnOffLight(slot); });
}

void OrventDevices::ResetKelsaUSB30Device() {
    const DeviceTypeCode type = byDeviceType_;
    toLight([type](std::uint8_t slot) {
        // A type that is both a sound light and flash-capable gets both command groups, in this
        // order, in one job.
        if (IsSoundLight(type)) {
            (void)::StopMusicPlay(slot);
            (void)::ClearMusicRepeat(slot);
            (void)::SetVolumeMute(slot);
        }
        if (isFlashCapable(type)) {
            (void)::StopLightFlash(slot);
            (void)::ClearLightDim(slot);
            (void)::TurnOffLight(slot);
        }
    });
}

// ---- Flash and dim

void OrventDevices::SelectLightFlashSpeed(std::uint8_t speed) {
    // Flash and dim commands are dropped for types that isFlashCapable rejects.
    if (isFlashCapable(byDeviceType_))
        toLight([speed](std::uint8_t slot) { (void)::SelectLightFlashSpeed(slot, speed); });
}
void OrventDevices::StartLightFlash() {
    if (isFlashCapable(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::StartLightFlash(slot); });
}
void OrventDevices::StopLightFlash() {
    if (isFlashCapable(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::StopLightFlash(slot); });
}
void OrventDevices::SetLightDim() {
    if (isFlashCapable(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::SetLightDim(slot); });
}
void OrventDevices::ClearLightDim() {
    if (isFlashCapable(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::ClearLightDim(slot); });
}

// ---- Sound

void OrventDevices::SelectMusicToPlay(std::uint8_t tune) {
    // Sound commands are dropped for types that are not sound lights.
    if (IsSoundLight(byDeviceType_))
        toLight([tune](std::uint8_t slot) { (void)::SelectMusicToPlay(slot, tune); });
}
void OrventDevices::StartMusicPlay() {
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::StartMusicPlay(slot); });
}
void OrventDevices::StopMusicPlay() {
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::StopMusicPlay(slot); });
}
void OrventDevices::SetMusicVolume(std::uint8_t level) {
    if (IsSoundLight(byDeviceType_))
        toLight([level](std::uint8_t slot) { (void)::SetMusicVolume(slot, level); });
}
void OrventDevices::SetVolumeMute() {
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::SetVolumeMute(slot); });
}
void OrventDevices::ClearVolumeMute() {
    // While the devices are muted, unmuting is skipped whatever the type.
    if (mainUi_.bDevicesMuted()) return;
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::ClearVolumeMute(slot); });
}
void OrventDevices::SetMusicRepeat() {
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::SetMusicRepeat(slot); });
}
void OrventDevices::ClearMusicRepeat() {
    if (IsSoundLight(byDeviceType_)) toLight([](std::uint8_t slot) { (void)::ClearMusicRepeat(slot); });
}

// ---- Software blink

void OrventDevices::WaitForBlinkingInProgress() {
    // On the worker no cycle is in progress, and a later one could never run while this waits.
    if (worker_.isWorkerThread()) return;
    // Waits for the loop's end event rather than polling: the loop tests its stop request once
    // per cycle, so the wait lasts up to one whole cycle.
    std::unique_lock lock(blinkStateMutex_);
    blinkEnded_.wait(lock, [&] { return !blinkLoopRunning_; });
}

bool OrventDevices::WaitForBlinkingInProgressFor(std::chrono::milliseconds bound) {
    // On the worker thread this answers true at once, as WaitForBlinkingInProgress does.
    if (worker_.isWorkerThread()) return true;
    std::unique_lock lock(blinkStateMutex_);
    // True when the loop ended within the bound; otherwise the lock is released before the log
    // write.
    if (blinkEnded_.wait_for(lock, bound, [&] { return !blinkLoopRunning_; })) return true;
    lock.unlock();
    sharedDebugLog().WriteToLogFile("OrventDevices: the blink loop of light " +
                                    std::to_string(nDeviceIndex_) +
                                    " did not stop in time; not waiting for it any longer");
    return false;
}

void OrventDevices::SetbStopBlinking(bool value) {
    if (!value) {
        // Clearing the flag counts no stop and takes no lock.
        bStopBlinking_ = false;
        return;
    }
    std::lock_guard start(blinkStartMutex_);
    // Each stop is counted under the start lock, so a start that read the count before this stop
    // sees that the count differs.
    ++blinkStopCount_;
    bStopBlinking_ = true;
}

std::uint64_t OrventDevices::blinkStopCount() const {
    std::lock_guard start(blinkStartMutex_);
    return blinkStopCount_;
}

void OrventDevices::StartBlinkingThread(bool limited, std::string_view /*connectionCode*/) {
    std::lock_guard start(blinkStartMutex_);
    startBlinkLoopLocked(limited);
}

bool OrventDevices::StartBlinkingThreadUnlessStopped(std::uint64_t stopsSeen,
                                                     std::string_view /*connectionCode*/) {
    std::lock_guard start(blinkStartMutex_);
    // A caller that read 4 from blinkStopCount() gets false here if a stop came in between and
    // made it 5; in that case the loop is not started.
    if (blinkStopCount_ != stopsSeen) return false;
    bStopBlinking_ = false;
    startBlinkLoopLocked(false);
    return true;
}

void OrventDevices::startBlinkLoopLocked(bool limited) {
    // A loop still running sees that it was replaced when its cycle ends, and stops there: an
    // orphaned loop could light the light again after a reset.
    const std::uint64_t loop = ++blinkLoop_;
    {
        std::lock_guard lock(blinkStateMutex_);
        // The loop is marked running before its first cycle is queued, so a wait that begins right
        // after the start does not return early.
        blinkLoopRunning_ = true;
    }
    // The first cycle starts with a count of 0.
    worker_.postAndReturn([this, loop, limited] { blinkCycle(loop, limited, 0); });
}

bool OrventDevices::currentBlinkLoop(std::uint64_t loop) const {
    std::lock_guard start(blinkStartMutex_);
    return loop == blinkLoop_;
}

// Low waits its first part and then the short phase, since low is not medium; medium waits its
// medium phase only; any other speed waits the short phase only.
void OrventDevices::waitBlinkPhase() {
    // Two tests one after the other: the low speed waits its own part and then the short one.
    if (flashSpeed() == text("flash-value-low")) worker_.pauseLettingWorkAhead(clock_, kBlinkLowFirstPart);
    if (flashSpeed() == text("flash-value-medium")) {
        worker_.pauseLettingWorkAhead(clock_, kBlinkMediumPhase);
    } else {
        worker_.pauseLettingWorkAhead(clock_, kBlinkShortPhase);
    }
}

void OrventDevices::blinkCycle(std::uint64_t loop, bool limited, int cycles) {
    // A replaced loop leaves the flags to the loop that replaced it.
    if (!currentBlinkLoop(loop)) return;
    if (bStopBlinking_) {
        endBlinkLoop(loop);
        return;
    }
    try {
        // One cycle lights the colour, waits, turns the light off and waits, all on the worker.
        bBlinkingInProgress_ = true;
        UpdateDovovIdazaColorForKelsaDevices1020();
        waitBlinkPhase();
        ResetDovovIdazaForKelsaDevices1020();
        waitBlinkPhase();
    } catch (...) {
        // An error ends the loop as a stop request does.
        bStopBlinking_ = true;
    }
    // cycles counts finished cycles; with limited set, the loop stops after kLimitedBlinkCycles of
    // them.
    if (limited && ++cycles >= kLimitedBlinkCycles) bStopBlinking_ = true;
    // Checked again after the waits, since a new start may have replaced this loop during them.
    if (!currentBlinkLoop(loop)) return;
    if (bStopBlinking_) {
        endBlinkLoop(loop);
        return;
    }
    // Queued behind what was handed over during this cycle.
    worker_.postAndReturn([this, loop, limited, cycles] { blinkCycle(loop, limited, cycles); });
}

void OrventDevices::endBlinkLoop(std::uint64_t loop) {
    std::lock_guard start(blinkStartMutex_);
    // Only the current loop clears the flags. The start lock is taken before the state lock, in
    // the same order as in startBlinkLoopLocked.
    if (loop != blinkLoop_) return;
    bBlinkingInProgress_ = false;
    bStopBlinking_ = true;
    std::lock_guard lock(blinkStateMutex_);
    blinkLoopRunning_ = false;
    // Wakes WaitForBlinkingInProgress and WaitForBlinkingInProgressFor.
    blinkEnded_.notify_all();
}
