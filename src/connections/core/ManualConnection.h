#pragma once
#include <string>

#include "connections/core/PresenceSource.h"
#include "core/SettingsKey.h"

// The manual connection as its settings page sees it: the look it shows on each light, the values
// the page remembers while the user edits, and its Active box. The manual connection's own class
// implements it.
class ManualConnection : public PresenceSource {
public:
    using PresenceSource::PresenceSource;

    // The values of a slot (0-4); the empty text before they are read and outside the range.
    std::string lightRgb(int slot) const { return value(ManualAttribute::LightRGB, slot); }
    std::string light(int slot) const { return value(ManualAttribute::Light, slot); }
    std::string flashSpeed(int slot) const { return value(ManualAttribute::Flash, slot); }
    std::string brightness(int slot) const { return value(ManualAttribute::Brightness, slot); }
    std::string ringtone(int slot) const { return value(ManualAttribute::Ringtone, slot); }
    std::string volume(int slot) const { return value(ManualAttribute::Volume, slot); }
    std::string ringmode(int slot) const { return value(ManualAttribute::Ringmode, slot); }
    // Sets one value of a slot (the page's editors); false for a slot outside 0-4.
    virtual bool SetValue(ManualAttribute attribute, int slot, std::string text) = 0;
    bool SaveConfigSettingsManual() { return SaveConfigSettings(); }

    virtual std::string tempBrightnessLevel(int slot) const = 0;
    virtual void SetTempBrightnessLevel(int slot, std::string value) = 0;
    virtual std::string tempFlashSpeedValue(int slot) const = 0;
    virtual void SetTempFlashSpeedValue(int slot, std::string value) = 0;

    // The Active check box's action with its new state.
    virtual void buttonCheckBoxActiveManual_Clicked(bool checked) = 0;
    // Another connection's Active box was switched on while the manual connection is on: it goes
    // off, and the recorded states stay for its next switch-off.
    virtual void SwitchOffForOtherConnection() = 0;

protected:
    virtual std::string value(ManualAttribute attribute, int slot) const = 0;
};
