#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceWindowServices.h"
#include "devices/NameplateSender.h"

class ConfigurationSettings;
class SystemLog;

// The logic of the nameplate window: whether the name displays show text, where the text comes
// from (0 the Skype for Business user's full name, 1 the full name of the user running the
// program, 2 the typed text), whether a name written last name first is flipped, and the font.
// OK saves the six nameplate settings and has every name display show the text.
//
// The window's widgets only show controls() and forward the user's actions; every operation runs
// on the UI thread. The text goes out on the sender's one worker thread.
class ConfigureNameplateWindow {
public:
    // What the window's controls show. radioButtonOn: the tag of the text source button that is
    // on, none when all three are off.
    struct Controls {
        bool buttonCheckBoxNameplateDisplayTextEnabled = false;
        std::string textFieldNameplateDisplayText;
        std::vector<std::string> comboboxNameplateTextFontTypeItems;
        std::string comboboxNameplateTextFontType;
        std::vector<std::string> comboboxNameplateTextFontSizeItems;
        std::string comboboxNameplateTextFontSize;
        bool checkboxFlipName = false;
        std::optional<int> radioButtonOn;
    };

    using NameSource = std::function<std::optional<std::string>()>;

    // systemUserFullName: the running user's full name (default: from the password database).
    // Everything given must outlive the object.
    ConfigureNameplateWindow(DeviceWindowServices& services, ConfigurationSettings& settings,
                             SystemLog& systemLog, NameSource systemUserFullName = {});
    ConfigureNameplateWindow(const ConfigureNameplateWindow&) = delete;
    ConfigureNameplateWindow& operator=(const ConfigureNameplateWindow&) = delete;

    static const std::vector<std::string>& fontTypeList();
    static const std::vector<std::string>& fontSizeList();

    // Once at start-up: loads the settings into the controls. Sends nothing.
    void Initialize();

    // ---- User actions
    void setShowTextEnabled(bool on);
    void setTypedText(std::string text);
    void setFontTypeText(std::string text);
    void setFontSizeText(std::string text);
    void setFlipName(bool on);
    // A text source button (tag 0, 1 or 2) was clicked: takes that source's text at once.
    void nameplateOption_Clicked(int tag);
    // Takes the chosen source's text, flips it when asked, saves, sends and closes the window.
    void buttonOk_Clicked();

    // nameplateText := the text of a source (0, 1 or 2); any other mode leaves it unchanged.
    void setNamePlateTextValue(std::int64_t mode);
    void manageFlippedNames();
    // Stores the six nameplate settings under mutexSaveSettings.
    void SaveNameplateConfiguration();
    // Has the name displays show nameplateText with the controls as they stand, saved or not.
    void UpdateNameplateTextInThread();
    // After a discovery: the text goes to the name displays not seen before (one plugged in
    // starts blank), the others are left alone. Nothing before Initialize read the settings.
    void UpdateNameplateTextAfterDiscovery();

    std::optional<std::string> nameplateText() const { return nameplateText_; }
    Controls controls() const;
    // Called on the UI thread after the controls changed.
    void setControlsChanged(std::function<void()> fn);
    // Returns once the sender has nothing left to send (tests, quit).
    void WaitForNameplateSender() { sender_.waitUntilIdle(); }
    // The same with a bound (quit); answers whether the sender finished in time.
    bool WaitForNameplateSender(std::chrono::milliseconds bound) { return sender_.waitUntilIdleFor(bound); }

    // An instance without a controller, over the shared settings; the application installs its own.
    static std::shared_ptr<ConfigureNameplateWindow> createShared();

private:
    template <class F>
    void changeControls(F&& f);
    void refresh(bool newDisplaysOnly);

    DeviceWindowServices& services_;
    ConfigurationSettings& settings_;
    SystemLog& systemLog_;
    const NameSource systemUserFullName_;

    std::optional<std::string> nameplateText_;
    bool initialized_ = false;  // the settings were read

    mutable std::mutex controlsMutex_;
    Controls controls_;
    std::function<void()> controlsChanged_;

    NameplateSender sender_;
};

ConfigureNameplateWindow& sharedConfigureNameplateWindow();
