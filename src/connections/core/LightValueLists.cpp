/*
 * Supplies the option lists a settings page shows for each light setting. build makes each list on
 * its first get: colours, flash, brightness and ring mode come from localized keys, while tones,
 * volume and yes/no are fixed words. The result is then cached under the mutex. A setter
 * overwrites the cached list, and that list is never rebuilt afterwards. All public getters and
 * setters are thin wrappers over get and set with their list's tag.
 */
#include "connections/core/LightValueLists.h"

#include <string_view>
#include <utility>

namespace {

// Ring tone names are shown as they stand, without localization; the mini list appends kMiniTones
// after them.
constexpr std::string_view kStandardTones[] = {"Standard", "Ringading", "Invader", "Crystal", "Millepede",
                                               "Azure",    "Cogi",      "Techzor", "Freedom", "Circuit"};
constexpr std::string_view kMiniTones[] = {"Neptune", "Twinkle", "Angel Feet", "Ding"};
constexpr std::string_view kNoTone = "No Tone";
// Wireless tones are numbered rather than named, from "Tone 1" to "Tone 14".
constexpr int kWirelessToneCount = 14;

}  // namespace

LightValueLists::LightValueLists(Localize localize, bool withCustomColour)
    : localize_(localize ? std::move(localize) : Localize(KeyAsText)), withCustomColour_(withCustomColour) {}

LightValueLists::List LightValueLists::build(Which which) const {
    // Runs each key through the localizer, keeping the order given.
    auto texts = [&](std::initializer_list<std::string_view> keys) {
        List out;
        for (std::string_view k : keys) out.push_back(localize_(k));
        return out;
    };
    switch (which) {
        case kLight: {
            List out = texts({"color-red", "color-orange", "color-yellow", "color-green", "color-blue",
                              "color-purple", "color-noColor"});
            // The colour list has 7 entries, or 8 with the custom colour last.
            if (withCustomColour_) out.push_back(localize_("color-customColor"));
            return out;
        }
        case kLight1:
            return texts(
                {"color-red", "color-yellow", "color-green", "color-blue", "color-purple", "color-noColor"});
        case kFlash:
            return texts(
                {"flash-value-high", "flash-value-medium", "flash-value-low", "flash-value-noFlash"});
        case kBrightness:
            return texts({"brightness-value-full", "brightness-value-dim"});
        // 10 tones plus "No Tone" make 11 entries. The mini list has 10 + 4 + 1 = 15 entries and
        // the wireless list 14 + 1 = 15.
        case kRingTone: {
            List out(std::begin(kStandardTones), std::end(kStandardTones));
            out.emplace_back(kNoTone);
            return out;
        }
        case kMiniRingTone: {
            List out(std::begin(kStandardTones), std::end(kStandardTones));
            out.insert(out.end(), std::begin(kMiniTones), std::end(kMiniTones));
            out.emplace_back(kNoTone);
            return out;
        }
        case kWirelessRingTone: {
            List out;
            for (int i = 1; i <= kWirelessToneCount; ++i) out.push_back("Tone " + std::to_string(i));
            out.emplace_back(kNoTone);
            return out;
        }
        case kVolume:
            // Volume steps and the yes/no words are fixed and not localized.
            return {"0 %", "25 %", "50 %", "75 %", "100 %"};
        case kRingMode:
            return texts({"ringmode-value-playOnce", "ringmode-value-repeat", "ringmode-value-off"});
        case kEnabled:
            return {"Yes", "No"};
        // kListCount names no list; it, like any value outside the cases, gives an empty list.
        case kListCount:
            break;
    }
    return {};
}

LightValueLists::List LightValueLists::get(Which which) const {
    std::lock_guard lock(mutex_);
    // The list is built while the mutex is held, so two first requests build it once. Its texts
    // are the localizer's at that moment, so a later change of language shows only after a set.
    auto& list = lists_[which];
    if (!list) list = build(which);
    // Returns a copy, so a list a caller holds is not changed by a later set.
    return *list;
}

void LightValueLists::set(Which which, List list) {
    std::lock_guard lock(mutex_);
    // A set list is kept exactly as given, even when empty, and replaces the built one for good.
    lists_[which] = std::move(list);
}

LightValueLists::List LightValueLists::deviceFunctionLightValues() const { return get(kLight); }
LightValueLists::List LightValueLists::deviceFunctionLight1Values() const { return get(kLight1); }
LightValueLists::List LightValueLists::deviceFunctionFlashValues() const { return get(kFlash); }
LightValueLists::List LightValueLists::deviceFunctionBrightnessValues() const { return get(kBrightness); }
LightValueLists::List LightValueLists::deviceFunctionRingToneValues() const { return get(kRingTone); }
LightValueLists::List LightValueLists::deviceFunctionMiniRingToneValues() const { return get(kMiniRingTone); }
LightValueLists::List LightValueLists::deviceFunctionWirelessRingToneValues() const {
    return get(kWirelessRingTone);
}
LightValueLists::List LightValueLists::deviceFunctionVolumeValues() const { return get(kVolume); }
LightValueLists::List LightValueLists::deviceFunctionRingModeValues() const { return get(kRingMode); }
LightValueLists::List LightValueLists::deviceFunctionEnabledValues() const { return get(kEnabled); }

void LightValueLists::setDeviceFunctionLightValues(List list) { set(kLight, std::move(list)); }
void LightValueLists::setDeviceFunctionLight1Values(List list) { set(kLight1, std::move(list)); }
void LightValueLists::setDeviceFunctionFlashValues(List list) { set(kFlash, std::move(list)); }
void LightValueLists::setDeviceFunctionBrightnessValues(List list) { set(kBrightness, std::move(list)); }
void LightValueLists::setDeviceFunctionRingToneValues(List list) { set(kRingTone, std::move(list)); }
void LightValueLists::setDeviceFunctionMiniRingToneValues(List list) { set(kMiniRingTone, std::move(list)); }
void LightValueLists::setDeviceFunctionWirelessRingToneValues(List list) {
    set(kWirelessRingTone, std::move(list));
}
void LightValueLists::setDeviceFunctionVolumeValues(List list) { set(kVolume, std::move(list)); }
void LightValueLists::setDeviceFunctionRingModeValues(List list) { set(kRingMode, std::move(list)); }
void LightValueLists::setDeviceFunctionEnabledValues(List list) { set(kEnabled, std::move(list)); }
