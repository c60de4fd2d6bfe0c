/*
 * Drives the Devices window. It lists the lights found by discovery, shows the chosen light's
 * model texts, and runs a diagnostics sequence on one light in its own thread. UI-thread actions
 * change the controls directly, while the diagnostics thread passes its messages through handoff_
 * and waits until they are shown. A run puts the light in diagnostics mode and steps through
 * colours, blinks and tones. It then restores the light and has each connection re-apply its
 * status. bRunActive_ keeps a second run from starting until the first has fully ended.
 */
#include "devices/Manage_Devices.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/DebugLog.h"
#include "core/ProcessWide.h"
#include "devices/DeviceModelTexts.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"

namespace {

// The connections re-apply their status after a run in this order; a later one may overwrite an
// earlier one on a shared light.
constexpr std::array<std::string_view, 7> kReapplyOrder{"SFB",   "CJAB", "IVES", "MANUAL",
                                                        "TEAMS", "DEXA", "ZOOM"};

// Lights that take flash and dim (the light model's set).
constexpr bool IsFlashCapable(DeviceTypeCode t) {
    // Example: types 3 to 9 pass, while 1, 2, 10-12 and 18-20 do not.
    return (t >= 3 && t <= 9) || (t >= 13 && t <= 17) || (t >= 21 && t <= 24);
}

}  // namespace

Manage_Devices::Manage_Devices(DeviceWindowServices& services, MainLoop* loop, Clock& clock,
                               Localize localize)
    : services_(services),
      loop_(loop),
      clock_(clock),
      localize_(localize ? std::move(localize) : Localize(KeyAsText)),
      handoff_(loop) {}

// QuitDiagnostics only clears a flag. The stop request then cuts the remaining pauses short, and
// join waits while the thread still restores the light.
Manage_Devices::~Manage_Devices() {
    QuitDiagnostics();
    if (threadForDovovIdazaDiagnostics_.joinable()) {
        threadForDovovIdazaDiagnostics_.request_stop();
        threadForDovovIdazaDiagnostics_.join();
    }
}

void Manage_Devices::InitializeVariables() {
    nDeviceIndexSelectedForDiagnostics_ = -1;
    bDiagnosticsModeLocal_ = false;
    bInitialized_ = true;
}

// Applies f under controlsMutex_ and copies the listener under the same lock. The listener is
// called only after the lock is released, so a listener that reads controls() does not block on
// this mutex.
template <class F>
void Manage_Devices::changeControls(F&& f) {
    std::function<void()> notify;
    {
        std::lock_guard lock(controlsMutex_);
        f(controls_);
        notify = controlsChanged_;
    }
    if (notify) notify();
}

Manage_Devices::Controls Manage_Devices::controls() const {
    std::lock_guard lock(controlsMutex_);
    return controls_;
}

void Manage_Devices::setControlsChanged(std::function<void()> fn) {
    std::lock_guard lock(controlsMutex_);
    controlsChanged_ = std::move(fn);
}

// Lists at most kMaxKelsaDevices names even if the controller reports more, then selects the first
// entry. With no lights the selection is -1 and Run stays disabled.
void Manage_Devices::UpdateDeviceList() {
    // A run would otherwise go on addressing a light the new list may no longer hold.
    if (bRunActive_) QuitDiagnostics();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < services_.nNumberOfDevices() && i < kMaxKelsaDevices; ++i) {
        names.push_back(services_.GetDeviceNameFromDeviceType(GetDeviceTypeCode(i)));
    }
    changeControls([&](Controls& c) {
        c.comboboxDeviceList = names;
        c.selectedEntry = names.empty() ? -1 : 0;
    });
    comboBoxDeviceList_SelectedIndexChanged(names.empty() ? -1 : 0);
    // A run that is still active keeps Run disabled; EnableUI turns it back on when the run ends.
    const bool enable = services_.nNumberOfDevices() >= 1 && !bRunActive_;
    changeControls([&](Controls& c) { c.buttonRunDiagnosticsEnabled = enable; });
}

void Manage_Devices::comboBoxDeviceList_SelectedIndexChanged(int index) {
    {
        std::lock_guard lock(controlsMutex_);
        // The index is checked under the lock and the lock is dropped before changeControls takes
        // it again. An index of -1 or one past the list changes nothing.
        if (index < 0 || index >= static_cast<int>(controls_.comboboxDeviceList.size())) return;
    }
    OrventDevices* light = services_.orventDevice(index);
    if (!light) {
        sharedDebugLog().WriteToLogFile("Manage_Devices: no light object for the chosen entry");
        return;
    }
    nDeviceIndexSelectedForDiagnostics_ = index;
    const DeviceTypeCode type = light->byDeviceType();
    const auto texts = ModelTextsForDeviceType(type);
    changeControls([&](Controls& c) {
        c.selectedEntry = index;
        // For a type without texts (10-12), the previous model lines stay shown, but the selection
        // and the nameplate button still update.
        if (texts) {
            c.textFieldDeviceName = texts->deviceName;
            c.textFieldProductId = texts->productId;
        }
        c.buttonConfigureNameplateVisible = IsNameDisplay(type);
    });
}

void Manage_Devices::buttonRunDiagnostics_Clicked() {
    // -1, set by InitializeVariables or left by an empty list, means no light is chosen.
    if (nDeviceIndexSelectedForDiagnostics_ < 0) return;
    RunDiagnostics();
}

void Manage_Devices::RunDiagnostics() {
    // One run at a time: a run that is still ending keeps its light until it has given it back.
    if (bRunActive_) return;
    const int slot = nDeviceIndexSelectedForDiagnostics_;
    OrventDevices* light = services_.orventDevice(slot);
    if (!light) return;
    // If the start fails after the light entered diagnostics mode, the catch clears both flags,
    // takes the light out of that mode and re-enables the controls.
    try {
        light->SetbDiagnosticsMode(true);
        light->ResetDovovidaza();
        changeControls([](Controls& c) {
            c.buttonRunDiagnosticsEnabled = false;
            c.comboboxEnabled = false;
        });
        bDiagnosticsModeLocal_ = true;
        // Set before the thread exists, so the thread's own clearing of the flag at its end cannot
        // come first.
        bRunActive_ = true;
        // The previous run has ended (bRunActive_ was false); its thread is joined here.
        threadForDovovIdazaDiagnostics_ =
            std::jthread([this, slot](std::stop_token stop) { DovovIdazaDiagnostics(stop, slot); });
    } catch (...) {
        sharedDebugLog().WriteToLogFile("Manage_Devices: diagnostics could not start");
        bRunActive_ = false;
        bDiagnosticsModeLocal_ = false;
        light->SetbDiagnosticsMode(false);
        EnableUI();
    }
}

// Sleeps in slices of at most kPauseSlice, so a stop is noticed within one slice rather than after
// the whole pause. For example, two and a half slices sleep two full slices and then a half. A
// zero or negative d returns at once.
void Manage_Devices::pause(std::stop_token stop, Clock::Duration d) {
    while (d > Clock::Duration::zero() && !stop.stop_requested()) {
        const Clock::Duration slice = std::min(d, kPauseSlice);
        clock_.sleepFor(slice);
        d -= slice;
    }
}

void Manage_Devices::show(std::stop_token stop, std::string_view key) {
    // The text is localised on the calling thread; only the label change runs through handoff_.
    std::string text = localize_(key);
    handoff_.runAndWait(stop, [this, text = std::move(text)] { UpdateLabelDiagMessage(text); });
}

void Manage_Devices::runSteps(std::stop_token stop, int slot) {
    // The light object is looked up again for every command.
    const auto light = [&]() -> OrventDevices* { return services_.orventDevice(slot); };
    // The step's pause counts from when the light shows it, so each step waits for its commands.
    const auto on = [&](auto&& command) {
        // If the slot has lost its light, the command is skipped, but the step's message and pause
        // still run.
        if (OrventDevices* l = light()) {
            command(*l);
            (void)l->WaitForLightWork(kStepSentBound);
        }
    };

    OrventDevices* first = light();
    // Without a light at the start no step runs, but the caller still shows the exit message and
    // restores the slot.
    if (!first) return;
    // Read once: the type decides whether the orange-and-dim step and the tone steps run.
    const DeviceTypeCode type = first->byDeviceType();  // D0
    if (!check()) return;

    on([](OrventDevices& l) { l.ResetDovovidaza(); });  // D1
    show(stop, "manageDevices-green");
    on([](OrventDevices& l) { l.TurnOnGreenLight(); });
    pause(stop, kGreenPause);
    if (!check()) return;

    for (int i = 0; i < 2; ++i) {  // D2, D3
        show(stop, "manageDevices-yellow");
        on([](OrventDevices& l) { l.TurnOnYellowLight(); });
        pause(stop, kColourPause);
        if (!check()) return;
    }

    show(stop, "manageDevices-red");  // D4
    // Each blink is red for kBlinkHalf and then off for kBlinkHalf.
    for (int i = 0; i < kRedBlinks; ++i) {
        on([](OrventDevices& l) { l.TurnOnRedLight(); });
        pause(stop, kBlinkHalf);
        on([](OrventDevices& l) { l.ResetDovovidaza(); });
        pause(stop, kBlinkHalf);
        if (!check()) break;
    }
    // The break above only leaves the blink loop; this check ends the steps.
    if (!check()) return;

    show(stop, "manageDevices-purple");  // D5
    on([](OrventDevices& l) {
        l.TurnOnMagentaLight();
        l.ClearLightDim();
    });
    pause(stop, kColourPause);
    if (!check()) return;

    // Lights outside the flash set skip the orange and dim steps.
    if (IsFlashCapable(type)) {  // D6
        show(stop, "manageDevices-orange");
        on([](OrventDevices& l) {
            l.StopLightFlash();
            l.TurnOnOrangeLight();
        });
        pause(stop, kColourPause);
        show(stop, "manageDevices-dim-orange");
        on([](OrventDevices& l) { l.SetLightDim(); });
        pause(stop, kColourPause);
        if (!check()) return;
    }

    if (IsSoundLight(type)) {  // D7 to D9
        show(stop, "manageDevices-standardtone-100-volume");
        on([](OrventDevices& l) {
            l.ClearVolumeMute();
            l.SelectMusicToPlay(kDiagnosticsTune);
            l.SetMusicVolume(kLoudVolume);
            l.SetMusicRepeat();
            l.StartMusicPlay();
        });
        pause(stop, kTunePause);
        if (!check()) return;

        show(stop, "manageDevices-standardtone-25-volume");
        on([](OrventDevices& l) { l.SetMusicVolume(kQuietVolume); });
        pause(stop, kTunePause);
        if (!check()) return;

        // Repeat is cleared and playback stopped, so the tone ends before the exit step.
        on([](OrventDevices& l) {
            l.ClearMusicRepeat();
            l.StopMusicPlay();
        });
        pause(stop, kStopTunePause);
    }
}

void Manage_Devices::DovovIdazaDiagnostics(std::stop_token stop, int slot) {
    // Whatever goes wrong in the steps, the light leaves diagnostics mode and gets its status back.
    try {
        runSteps(stop, slot);
        show(stop, "manageDevices-exit-diagnostics");  // D10
        pause(stop, kExitMessagePause);
        handoff_.runAndWait(stop, [this] { UpdateLabelDiagMessage({}); });
    } catch (...) {
        sharedDebugLog().WriteToLogFile("Manage_Devices: diagnostics steps ended early");
    }
    // Reached after normal steps, a stop or an exception alike, so the light always leaves
    // diagnostics mode.
    bDiagnosticsModeLocal_ = false;  // D11
    if (OrventDevices* light = services_.orventDevice(slot)) {
        light->SetbDiagnosticsMode(false);
        light->ResetDovovidaza();
    }
    // Every connection re-applies its status on this slot, one after another in the fixed order.
    for (std::string_view code : kReapplyOrder)
        services_.UpdateKelsaForStatusForSelectedDevice(code, slot);  // D12
    // Cleared only after the light is restored and the statuses re-applied, so no new run can take
    // the light mid-restore.
    bRunActive_ = false;
    handoff_.runAndWait(stop, [this] { EnableUI(); });
}

void Manage_Devices::UpdateLabelDiagMessage(const std::string& text) {
    changeControls([&](Controls& c) { c.labelDiagMessage = text; });
}

void Manage_Devices::EnableUI() {
    changeControls([](Controls& c) {
        c.comboboxEnabled = true;
        // Run comes back only when there is a light in the list to run on.
        c.buttonRunDiagnosticsEnabled = !c.comboboxDeviceList.empty();
    });
}

void Manage_Devices::QuitDiagnostics() { bDiagnosticsModeLocal_ = false; }

void Manage_Devices::WaitForDiagnosticsToEnd() {
    if (!threadForDovovIdazaDiagnostics_.joinable()) return;
    // With no main loop, as in createShared, the stop-and-join path below is taken.
    if (loop_ && !loop_->isMainThread()) {
        threadForDovovIdazaDiagnostics_.join();
        return;
    }
    // The thread would wait for this (UI) thread to show its steps: drop them, and enable the
    // controls here instead.
    threadForDovovIdazaDiagnostics_.request_stop();
    threadForDovovIdazaDiagnostics_.join();
    EnableUI();
}

void Manage_Devices::buttonConfigureNameplate_Clicked() { services_.openNameplateConfigurationWindow(); }

void Manage_Devices::buttonOk_Clicked() {
    // The diagnostics flag is cleared before the controller closes the window.
    QuitDiagnostics();
    services_.closeManageDevicesWindow();
}

bool Manage_Devices::windowShouldClose() {
    QuitDiagnostics();
    // Closing is never refused; the diagnostics flag is cleared first.
    return true;
}

std::shared_ptr<Manage_Devices> Manage_Devices::createShared() {
    // A static clock outlives every instance made here. No loop is passed, so
    // WaitForDiagnosticsToEnd always requests a stop.
    static RealClock clock;
    return std::make_shared<Manage_Devices>(NoDeviceWindowServices(), nullptr, clock);
}

Manage_Devices& sharedManage_Devices() { return ProcessWide<Manage_Devices>::get(); }
