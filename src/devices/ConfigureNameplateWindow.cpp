/*
 * Backs the nameplate configuration window. It keeps the window's control values in Controls under
 * controlsMutex_ and fills them from the stored nameplate settings in Initialize(). On OK it works
 * out the nameplate text from the chosen mode, flips it if asked, stores every setting and hands a
 * request to sender_ for the displays. Every control change goes through changeControls, which
 * then calls the registered controlsChanged_ callback. Initialize() must run before a discovery
 * refresh sends anything.
 */
#include "devices/ConfigureNameplateWindow.h"

#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/ProcessWide.h"
#include "core/SettingsReaders.h"
#include "core/SharedLocks.h"
#include "core/SystemLog.h"
#include "devices/NameplateText.h"
#include "lightcontrol/KelsaLightControl.h"

// An empty name source is replaced by SystemUserFullName; sender_ gets the device count from the
// services.
ConfigureNameplateWindow::ConfigureNameplateWindow(DeviceWindowServices& services,
                                                   ConfigurationSettings& settings, SystemLog& systemLog,
                                                   NameSource systemUserFullName)
    : services_(services),
      settings_(settings),
      systemLog_(systemLog),
      systemUserFullName_(systemUserFullName ? std::move(systemUserFullName)
                                             : NameSource(SystemUserFullName)),
      sender_([&services] { return services.nNumberOfDevices(); }) {}

const std::vector<std::string>& ConfigureNameplateWindow::fontTypeList() {
    // Built once on first use; the language makes function-local static initialisation
    // thread-safe.
    static const std::vector<std::string> list{std::string(FONT_CALIBRI), std::string(FONT_TIMES_NEW_ROMAN),
                                               std::string(FONT_CENTURY_GOTHIC)};
    return list;
}

const std::vector<std::string>& ConfigureNameplateWindow::fontSizeList() {
    static const std::vector<std::string> list{std::string(FONT_SIZE_18PT), std::string(FONT_SIZE_20PT)};
    return list;
}

template <class F>
void ConfigureNameplateWindow::changeControls(F&& f) {
    // The callback is copied under the lock and run after the lock is released, so it can call
    // controls() without deadlocking on the non-recursive mutex.
    std::function<void()> notify;
    {
        std::lock_guard lock(controlsMutex_);
        f(controls_);
        notify = controlsChanged_;
    }
    if (notify) notify();
}

ConfigureNameplateWindow::Controls ConfigureNameplateWindow::controls() const {
    std::lock_guard lock(controlsMutex_);
    return controls_;
}

void ConfigureNameplateWindow::setControlsChanged(std::function<void()> fn) {
    std::lock_guard lock(controlsMutex_);
    controlsChanged_ = std::move(fn);
}

void ConfigureNameplateWindow::Initialize() {
    // All settings are read before the controls are touched, so the lock is held only while they
    // are applied.
    const auto enabled = settings_.ReadSettings_NameplateDisplayTextEnabled();
    nameplateText_ = settings_.ReadSettings_NameplateText();
    const auto flip = SettingsReaders::nameplateFlip(settings_.ReadSettings_NameplateFlipMode());
    const auto modeText = settings_.ReadSettings_NameplateMode();
    const auto fontType = settings_.ReadSettings_NameplateTextFontType();
    const auto fontSize = settings_.ReadSettings_NameplateTextFontSize();

    changeControls([&](Controls& c) {
        c.textFieldNameplateDisplayText.clear();
        c.comboboxNameplateTextFontTypeItems = fontTypeList();
        c.comboboxNameplateTextFontSizeItems = fontSizeList();
        c.buttonCheckBoxNameplateDisplayTextEnabled = NameplateFlagReadsAsTrue(enabled);
        // An absent flip value, font type or font size leaves that control as it was.
        if (flip) c.checkboxFlipName = *flip;
        c.radioButtonOn = SettingsReaders::nameplateMode(modeText);
        // The stored text goes into the field only in mode 2, the mode that takes the typed text.
        if (c.radioButtonOn == 2 && nameplateText_) c.textFieldNameplateDisplayText = *nameplateText_;
        if (fontType) c.comboboxNameplateTextFontType = *fontType;
        if (fontSize) c.comboboxNameplateTextFontSize = *fontSize;
    });
    initialized_ = true;
}

void ConfigureNameplateWindow::setShowTextEnabled(bool on) {
    changeControls([&](Controls& c) { c.buttonCheckBoxNameplateDisplayTextEnabled = on; });
}
void ConfigureNameplateWindow::setTypedText(std::string text) {
    changeControls([&](Controls& c) { c.textFieldNameplateDisplayText = std::move(text); });
}
void ConfigureNameplateWindow::setFontTypeText(std::string text) {
    changeControls([&](Controls& c) { c.comboboxNameplateTextFontType = std::move(text); });
}
void ConfigureNameplateWindow::setFontSizeText(std::string text) {
    changeControls([&](Controls& c) { c.comboboxNameplateTextFontSize = std::move(text); });
}
void ConfigureNameplateWindow::setFlipName(bool on) {
    changeControls([&](Controls& c) { c.checkboxFlipName = on; });
}

void ConfigureNameplateWindow::setNamePlateTextValue(std::int64_t mode) {
    // Mode 0 takes sfbFullUserName() from the services, 1 the system user's full name and 2 the
    // typed text; any other mode leaves nameplateText_ as it was.
    switch (mode) {
        case 0:
            nameplateText_ = services_.sfbFullUserName();
            break;
        case 1:
            nameplateText_ = systemUserFullName_();
            break;
        case 2:
            nameplateText_ = controls().textFieldNameplateDisplayText;
            break;
        default:
            break;
    }
}

void ConfigureNameplateWindow::nameplateOption_Clicked(int tag) {
    systemLog_.write("LOG - " + std::to_string(tag));
    changeControls([&](Controls& c) {
        // A tag outside 0 to 2 leaves the selection unchanged; choosing 0 or 1 clears the typed
        // text, which only mode 2 uses.
        if (tag >= 0 && tag <= 2) c.radioButtonOn = tag;
        if (tag == 0 || tag == 1) c.textFieldNameplateDisplayText.clear();
    });
    // Called outside changeControls: case 2 reads controls(), which would block on the lock still
    // held inside it.
    setNamePlateTextValue(tag);
}

void ConfigureNameplateWindow::manageFlippedNames() { nameplateText_ = FlipNameplateName(nameplateText_); }

void ConfigureNameplateWindow::buttonOk_Clicked() {
    const Controls c = controls();
    // No selected mode counts as mode 0. The order matters: the text is settled and flipped before
    // it is stored and sent, and the window closes last.
    setNamePlateTextValue(c.radioButtonOn.value_or(0));
    if (c.checkboxFlipName) manageFlippedNames();
    SaveNameplateConfiguration();
    UpdateNameplateTextInThread();
    services_.closeConfigureNameplateWindow();
}

void ConfigureNameplateWindow::SaveNameplateConfiguration() {
    const Controls c = controls();
    // No selection is stored as an empty mode text.
    const std::string mode = c.radioButtonOn ? std::to_string(*c.radioButtonOn) : std::string();
    // Held across all six stores so that another save cannot interleave with them.
    std::lock_guard save(mutexSaveSettings);
    try {
        settings_.StoreSettings_NameplateDisplayTextEnabled(
            c.buttonCheckBoxNameplateDisplayTextEnabled ? "Yes" : "No");
        settings_.StoreSettings_NameplateText(nameplateText_);
        settings_.StoreSettings_NameplateMode(mode);
        settings_.StoreSettings_NameplateFlipMode(c.checkboxFlipName ? "1" : "0");
        settings_.StoreSettings_NameplateTextFontType(c.comboboxNameplateTextFontType);
        settings_.StoreSettings_NameplateTextFontSize(c.comboboxNameplateTextFontSize);
    } catch (...) {
        sharedDebugLog().WriteToLogFile(
            "ConfigureNameplateWindow: the nameplate settings were not all stored");
    }
}

void ConfigureNameplateWindow::refresh(bool newDisplaysOnly) {
    const Controls c = controls();
    NameplateSender::Request r;
    r.nameplateDisplayTextEnabled = c.buttonCheckBoxNameplateDisplayTextEnabled ? "Yes" : "No";
    // The value settled by the last mode choice or OK, not the field's current text.
    r.nameplateText = nameplateText_;
    r.nameplateTextFontType = c.comboboxNameplateTextFontType;
    r.nameplateTextFontSize = c.comboboxNameplateTextFontSize;
    // UpdateNameplateTextAfterDiscovery passes true; OK passes false.
    r.newDisplaysOnly = newDisplaysOnly;
    sender_.request(std::move(r));
}

void ConfigureNameplateWindow::UpdateNameplateTextInThread() { refresh(false); }
void ConfigureNameplateWindow::UpdateNameplateTextAfterDiscovery() {
    // Before the settings are read the controls say "no text": that would blank every display.
    if (initialized_) refresh(true);
}

std::shared_ptr<ConfigureNameplateWindow> ConfigureNameplateWindow::createShared() {
    // Built on NoDeviceWindowServices() with the process-wide settings and system log and the
    // default name source.
    return std::make_shared<ConfigureNameplateWindow>(NoDeviceWindowServices(), sharedConfigurationSettings(),
                                                      sharedSystemLog());
}

ConfigureNameplateWindow& sharedConfigureNameplateWindow() {
    return ProcessWide<ConfigureNameplateWindow>::get();
}
