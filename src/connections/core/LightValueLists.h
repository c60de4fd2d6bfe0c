#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/LightVocabulary.h"

// The words a settings page offers for each light setting, in the order offered. Each list is
// built on its first request with the texts of that moment and kept; a setter replaces it.
// Safe on any thread.
class LightValueLists {
public:
    using List = std::vector<std::string>;

    // withCustomColour: the manual connection's colour list ends with the custom colour.
    LightValueLists(Localize localize, bool withCustomColour);

    List deviceFunctionLightValues() const;
    List deviceFunctionLight1Values() const;
    List deviceFunctionFlashValues() const;
    List deviceFunctionBrightnessValues() const;
    List deviceFunctionRingToneValues() const;
    List deviceFunctionMiniRingToneValues() const;
    List deviceFunctionWirelessRingToneValues() const;
    List deviceFunctionVolumeValues() const;
    List deviceFunctionRingModeValues() const;
    List deviceFunctionEnabledValues() const;

    void setDeviceFunctionLightValues(List list);
    void setDeviceFunctionLight1Values(List list);
    void setDeviceFunctionFlashValues(List list);
    void setDeviceFunctionBrightnessValues(List list);
    void setDeviceFunctionRingToneValues(List list);
    void setDeviceFunctionMiniRingToneValues(List list);
    void setDeviceFunctionWirelessRingToneValues(List list);
    void setDeviceFunctionVolumeValues(List list);
    void setDeviceFunctionRingModeValues(List list);
    void setDeviceFunctionEnabledValues(List list);

private:
    enum Which {
        kLight,
        kLight1,
        kFlash,
        kBrightness,
        kRingTone,
        kMiniRingTone,
        kWirelessRingTone,
        kVolume,
        kRingMode,
        kEnabled,
        kListCount
    };
    List get(Which which) const;
    void set(Which which, List list);
    List build(Which which) const;

    const Localize localize_;
    const bool withCustomColour_;
    mutable std::mutex mutex_;
    mutable std::optional<List> lists_[kListCount];
};
