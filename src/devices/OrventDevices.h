#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "devices/LightVocabulary.h"
#include "devices/LightWorker.h"
#include "devices/MainWindowServices.h"
#include "devices/StatusFamilies.h"
#include "devices/StatusLookSources.h"
#include "lightcontrol/DeviceTypeCode.h"

// The model of one light slot: its identity, the connections that drive it, the look it is to
// show next, the flags that keep status updates away while a window uses it, and the software
// blink of the legacy lights. Its commands gate by the light's type and pass the request, with the
// slot, to the light control library; the library's answers are not examined.
//
// Threads: any operation may be called from any thread. Flags are atomic; texts are guarded by a
// lock and handed out as copies. Only the status updates take the slot's device lock.
// Every report to the light and every pause for it (the play-once pause, blink cycles, Pause) is
// handed to the slot's serial worker in call order: the caller decides what to send from the
// fields as they are at the call and returns without waiting. WaitForLightWork waits for it.
// The services, sources and clock must outlive the object.
class OrventDevices {
public:
    // The look a light is to show next, as setting texts.
    struct LightSettings {
        std::string lightColorRGB;
        std::string lightColor;
        std::string flashSpeed;
        std::string lightBrightness;
        std::string selectMusic;
        std::string volumeLevel;
        std::string ringMode;
    };

    OrventDevices(MainWindowServices& mainUi, const StatusLookSources& sources, Clock& clock,
                  Localize localize = KeyAsText, LightWorker::Handoff handoff = LightWorker::Handoff::Return);
    // Stops the blink loop and runs the work still queued for the light.
    ~OrventDevices();
    OrventDevices(const OrventDevices&) = delete;
    OrventDevices& operator=(const OrventDevices&) = delete;

    // Sets every field to its starting value (the device name is left as it is).
    void Init();

    // ---- Fields
    void SetDeviceIndex(std::int32_t slot) { nDeviceIndex_ = slot; }
    std::int32_t nDeviceIndex() const { return nDeviceIndex_; }
    void SetDeviceType(DeviceTypeCode type) { byDeviceType_ = type; }
    DeviceTypeCode byDeviceType() const { return byDeviceType_; }
    void SetDeviceName(std::string name);
    std::string deviceName() const;
    void SetConnectedApplication(std::string codes);
    std::string connectedApplication() const;

    void SetlightColorRGB(std::string text);
    std::string lightColorRGB() const;
    void SetlightColor(std::string text);
    std::string lightColor() const;
    void SetflashSpeed(std::string text);
    std::string flashSpeed() const;
    void SetlightBrightness(std::string text);
    std::string lightBrightness() const;
    void SetselectMusic(std::string text);
    std::string selectMusic() const;
    void SetvolumeLevel(std::string text);
    std::string volumeLevel() const;
    void SetringMode(std::string text);
    std::string ringMode() const;
    // All seven setting texts, copied together.
    LightSettings settings() const;

    // Setting the flag is a stop request: it also asks a running blink loop to stop and cancels a
    // blink that a status update is about to start (see StartBlinkingThreadUnlessStopped).
    void SetbStopBlinking(bool value);
    bool bStopBlinking() const { return bStopBlinking_; }
    void SetbUpdateKelsaSound(bool value) { bUpdateKelsaSound_ = value; }
    bool bUpdateKelsaSound() const { return bUpdateKelsaSound_; }
    void SetbBlinkingInProgress(bool value) { bBlinkingInProgress_ = value; }
    bool bBlinkingInProgress() const { return bBlinkingInProgress_; }
    void SetbWait(bool value) { bWait_ = value; }
    bool bWait() const { return bWait_; }
    void SetbDiagnosticsMode(bool value) { bDiagnosticsMode_ = value; }
    bool bbDiagnosticsMode() const { return bDiagnosticsMode_; }
    // Identification mode is counted: each Identify that starts sets it, each that ends clears its
    // own, so two overlapping Identifies on one light cannot leave it deaf to status updates. A
    // clear without a set is ignored.
    void SetbIdentificationMode(bool value);
    bool bIdentificationMode() const { return nIdentifications_ > 0; }

    // ---- The light's work
    // A pause of the light's own, between the work handed over before and after it.
    void Pause(Clock::Duration d);
    // Waits (real time) until the work handed over so far has reached the light; false when the
    // bound ran out first (the work goes on). For what must be done before its caller goes on.
    bool WaitForLightWork(std::chrono::milliseconds bound);
    // The same against a deadline on the slot's clock, the one its pauses run on: a wait for a
    // pause in progress is then measured as the pause itself is.
    bool WaitForLightWorkUntil(Clock::Duration deadline);

    // ---- Colour
    // Shows lightColor, or the custom colour of lightColorRGB; an unknown colour text sends nothing.
    void UpdateDovovIdazaColor();
    // Shows lightColor on a legacy light (orange as yellow, no custom colour).
    void UpdateDovovIdazaColorForKelsaDevices1020();
    void TurnOnGreenLight();
    void TurnOnYellowLight();
    void TurnOnRedLight();
    void TurnOnMagentaLight();
    void TurnOnOrangeLight();

    // ---- Resets
    // Turns a legacy light off; the blink loop's off phase.
    void ResetDovovIdazaForKelsaDevices1020();
    // The reset of the light's model family.
    void ResetDovovidaza();
    // Stops the blink loop and turns the light off once its last cycle has ended.
    void ResetKelsaUSB1020Device();
    // Sound lights: stop music, clear repeat, mute; then flash-capable lights: stop flash, clear
    // dim, light off.
    void ResetKelsaUSB30Device();

    // ---- Flash and dim (flash-capable lights)
    void SelectLightFlashSpeed(std::uint8_t speed);
    void StartLightFlash();
    void StopLightFlash();
    void SetLightDim();
    void ClearLightDim();

    // ---- Sound (sound lights)
    void SelectMusicToPlay(std::uint8_t tune);
    void StartMusicPlay();
    void StopMusicPlay();
    void SetMusicVolume(std::uint8_t level);
    void SetVolumeMute();
    // Nothing while the main window has muted all lights.
    void ClearVolumeMute();
    void SetMusicRepeat();
    void ClearMusicRepeat();

    // ---- Software blink (legacy lights)
    // The blink loop is a chain of cycles on the light's worker (on, phase, off, phase), each
    // cycle queueing the next. Work handed over while it blinks runs at once, within the phase in
    // progress, which still ends on time; work handed over after a stop request runs after the
    // cycle in progress, so a stop followed by new work needs no wait.
    //
    // Returns once no blink loop runs (at once when none was started, or on the light's worker).
    void WaitForBlinkingInProgress();
    // The same, giving up after bound (real time) with a line in the debug log; answers whether
    // the loop ended.
    bool WaitForBlinkingInProgressFor(std::chrono::milliseconds bound = kBlinkStopBound);
    // Starts a blink loop: six cycles when limited, else until bStopBlinking. A loop still
    // running is replaced: it ends with the cycle in progress, so a light never has two. A loop
    // started while bStopBlinking is set ends at once. The connection code is carried, not used.
    void StartBlinkingThread(bool limited, std::string_view connectionCode);
    // The number of stop requests so far.
    std::uint64_t blinkStopCount() const;
    // Clears the stop flag and starts an endless blink loop, unless a stop was requested since
    // blinkStopCount() answered stopsSeen; then it starts nothing and answers false. For callers
    // that stop, wait and then blink again, so a stop arriving in between is not undone.
    bool StartBlinkingThreadUnlessStopped(std::uint64_t stopsSeen, std::string_view connectionCode);

    // ---- Status to light
    // Show a connection's status on this light: skipped while a window uses the light or the
    // system sleeps; otherwise under the slot's device lock the row of the status is copied in
    // and shown, "Offline" resets the light, any other word does nothing. An absent status is
    // passed as the empty text.
    void UpdateKelsaForSfbStatus(std::string_view status);
    void UpdateKelsaForTeamsStatus(std::string_view status);
    void UpdateKelsaForCjabStatus(std::string_view status);
    void UpdateKelsaForIVESStatus(std::string_view status);
    void UpdateKelsaForDexaStatus(std::string_view status);
    void UpdateKelsaForZoomStatus(std::string_view status);
    void UpdateKelsaForManualStatus(std::string_view status);

    // Pause between starting and stopping a tune played once.
    static constexpr Clock::Duration kPlayOncePause = std::chrono::milliseconds(300);
    // Blink phase lengths by flash speed; the low speed waits both of its parts.
    static constexpr Clock::Duration kBlinkLowFirstPart = std::chrono::milliseconds(825);
    static constexpr Clock::Duration kBlinkMediumPhase = std::chrono::milliseconds(590);
    static constexpr Clock::Duration kBlinkShortPhase = std::chrono::milliseconds(330);
    static constexpr int kLimitedBlinkCycles = 6;
    // How long a quit or a reset waits for a blink loop: well over its longest cycle.
    static constexpr std::chrono::milliseconds kBlinkStopBound{5000};

private:
    std::uint8_t slotByte() const { return static_cast<std::uint8_t>(nDeviceIndex_ & 0xFF); }
    std::string text(std::string_view key) const;
    void showColour(bool legacyVariant);

    // Hands a library command for this slot to the worker.
    void toLight(std::function<void(std::uint8_t slot)> command);
    void post(LightWorker::Job job);
    void logWorkNotEnded() const;

    void startBlinkLoopLocked(bool limited);
    void blinkCycle(std::uint64_t loop, bool limited, int cycles);
    void endBlinkLoop(std::uint64_t loop);
    bool currentBlinkLoop(std::uint64_t loop) const;
    void waitBlinkPhase();

    void updateForStatus(const StatusFamily& family, std::string_view status);
    bool applyStatusRow(const StatusFamily& family, std::string_view status);
    void resetForOffline();
    void UpdateKelsa(std::string_view code, std::string_view status);
    void updateSound(std::string_view code, const LightSettings& look);

    MainWindowServices& mainUi_;
    const StatusLookSources& sources_;
    Clock& clock_;
    const Localize localize_;

    std::atomic<std::int32_t> nDeviceIndex_{0};
    std::atomic<DeviceTypeCode> byDeviceType_{0};

    mutable std::mutex textsMutex_;
    std::string deviceName_;
    std::string connectedApplication_;
    LightSettings settings_;

    std::atomic<bool> bStopBlinking_{false};
    std::atomic<bool> bUpdateKelsaSound_{false};
    std::atomic<bool> bBlinkingInProgress_{false};
    std::atomic<bool> bWait_{false};
    std::atomic<bool> bDiagnosticsMode_{false};
    std::atomic<int> nIdentifications_{0};

    // Starts and stop requests are serialised; the loop's end is signalled under its own lock.
    mutable std::mutex blinkStartMutex_;
    std::uint64_t blinkStopCount_ = 0;  // under blinkStartMutex_
    std::uint64_t blinkLoop_ = 0;       // under blinkStartMutex_: the loop whose cycles may run
    std::mutex blinkStateMutex_;
    std::condition_variable blinkEnded_;
    bool blinkLoopRunning_ = false;

    // Last: its queue is run out while everything above still exists.
    LightWorker worker_;
};
