#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MainLoop.h"
#include "devices/DeviceWindowServices.h"
#include "devices/LightVocabulary.h"
#include "devices/UiHandoff.h"

// The logic of the Devices window: the list of connected lights with the chosen light's model and
// product ID, the Configure Nameplate button for name displays, and the diagnostics run that shows
// a fixed sequence of colours, dimming and tunes on one light.
//
// The window's widgets only show controls() and forward the user's actions; every operation but
// the diagnostics thread runs on the UI thread. The diagnostics thread hands each label change to
// the UI thread and waits for it; all of its pauses go through the Clock, and a stop request of
// its thread (a wait on the UI thread) cuts the pause under way short.
//
// A run addresses the light that was chosen when it started, until it ends. A list refresh during
// a run ends the run; Run stays disabled, and a second run cannot start, until the first has ended.
class Manage_Devices {
public:
    // What the window's controls show.
    struct Controls {
        std::vector<std::string> comboboxDeviceList;  // one model name per light, in slot order
        int selectedEntry = -1;
        bool comboboxEnabled = true;
        std::string textFieldDeviceName;
        std::string textFieldProductId;
        std::string labelDiagMessage;
        bool buttonRunDiagnosticsEnabled = false;
        bool buttonConfigureNameplateVisible = false;
    };

    // Pauses of the diagnostics steps.
    static constexpr Clock::Duration kGreenPause = std::chrono::seconds(3);
    static constexpr Clock::Duration kColourPause = std::chrono::seconds(2);
    static constexpr Clock::Duration kBlinkHalf = std::chrono::milliseconds(500);
    static constexpr int kRedBlinks = 5;
    static constexpr Clock::Duration kTunePause = std::chrono::seconds(4);
    static constexpr Clock::Duration kStopTunePause = std::chrono::seconds(2);
    static constexpr Clock::Duration kExitMessagePause = std::chrono::seconds(1);
    // Pauses are slept in slices of this length, so a stop request ends one within a slice.
    static constexpr Clock::Duration kPauseSlice = std::chrono::milliseconds(50);
    // How long a step waits for its commands to reach the light before its pause begins.
    static constexpr std::chrono::milliseconds kStepSentBound{5000};
    static constexpr std::uint8_t kDiagnosticsTune = 1;
    static constexpr std::uint8_t kLoudVolume = 10;
    static constexpr std::uint8_t kQuietVolume = 3;

    // loop: the UI thread (null: control changes are made on the calling thread). The services,
    // loop and clock must outlive the object.
    Manage_Devices(DeviceWindowServices& services, MainLoop* loop, Clock& clock,
                   Localize localize = KeyAsText);
    // Ends a run and waits for its thread; label changes still pending are dropped.
    ~Manage_Devices();
    Manage_Devices(const Manage_Devices&) = delete;
    Manage_Devices& operator=(const Manage_Devices&) = delete;

    // Once at start-up, before the first discovery.
    void InitializeVariables();
    // After every discovery that found at least one light: lists the lights and chooses the first.
    void UpdateDeviceList();

    // ---- User actions
    // index: the list entry chosen; an index outside the list does nothing.
    void comboBoxDeviceList_SelectedIndexChanged(int index);
    void buttonRunDiagnostics_Clicked();
    void buttonConfigureNameplate_Clicked();
    // Ends a run and closes the window; nothing is saved.
    void buttonOk_Clicked();
    // The close box: ends a run; the window may close (always true).
    bool windowShouldClose();

    // Asks a run to end after its current pause.
    void QuitDiagnostics();
    bool bDiagnosticsModeLocal() const { return bDiagnosticsModeLocal_; }
    // True from the start of a run until its light got its status back.
    bool IsDiagnosticsRunning() const { return bRunActive_; }
    // Returns once the run's thread has finished. On the UI thread the run's remaining label
    // changes are dropped (it would otherwise wait on itself) and the controls are enabled here.
    void WaitForDiagnosticsToEnd();

    std::int32_t nDeviceIndexSelectedForDiagnostics() const { return nDeviceIndexSelectedForDiagnostics_; }
    Controls controls() const;
    // Called on the UI thread after the controls changed. Set it before the window is shown.
    void setControlsChanged(std::function<void()> fn);

    // An instance without a controller (no lights); the application installs its own.
    static std::shared_ptr<Manage_Devices> createShared();

private:
    void RunDiagnostics();
    void DovovIdazaDiagnostics(std::stop_token stop, int slot);
    // The steps up to the exit message; returns early when the run is to end.
    void runSteps(std::stop_token stop, int slot);
    bool check() const { return bDiagnosticsModeLocal_; }
    void show(std::stop_token stop, std::string_view key);
    // Ends early, at the end of a slice, once a stop is requested.
    void pause(std::stop_token stop, Clock::Duration d);
    void UpdateLabelDiagMessage(const std::string& text);
    void EnableUI();
    template <class F>
    void changeControls(F&& f);

    DeviceWindowServices& services_;
    MainLoop* const loop_;
    Clock& clock_;
    const Localize localize_;

    std::atomic<std::int32_t> nDeviceIndexSelectedForDiagnostics_{-1};
    std::atomic<bool> bDiagnosticsModeLocal_{false};
    std::atomic<bool> bRunActive_{false};
    std::atomic<bool> bInitialized_{false};

    mutable std::mutex controlsMutex_;
    Controls controls_;
    std::function<void()> controlsChanged_;

    UiHandoff handoff_;  // before the thread, so it outlives the thread's last handoff
    std::jthread threadForDovovIdazaDiagnostics_;
};

Manage_Devices& sharedManage_Devices();
