/*
 * Builds the ordered list of first-run setting values once per process and writes it to the
 * settings store. Plain tables supply the connection and closing keys. Each grid connection adds
 * seven attribute values per light slot and status, chosen by rowDefaults, and the manual
 * connection adds seven per slot. Each entry records whether its text is a vocabulary word that
 * must pass through the localiser. Settings_WriteDefaultValues writes the whole list, while
 * fillMissingDefaults adds only keys the store lacks.
 */
#include "core/FirstRunDefaults.h"

#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"

namespace {

struct Plain {
    PlainKey key;
    std::string_view text;
};

// Written first, in this order: the first-run flag, every connection unselected and disabled,
// empty credentials, the connection indexes 0 to 6 and a connection count of 7.
constexpr Plain kConnectionDefaults[] = {
    {PlainKey::ApplicationRunningFirstTime, "Yes"},
    {PlainKey::SkypeForBusinessSelected, "No"},
    {PlainKey::TeamsSelected, "No"},
    {PlainKey::CiscoJabberSelected, "No"},
    {PlainKey::IVESSelected, "No"},
    {PlainKey::DEXASelected, "No"},
    {PlainKey::ZoomSelected, "No"},
    {PlainKey::ManualSelected, "No"},
    {PlainKey::SfbCredentials, ""},
    {PlainKey::CjabCredentials, ""},
    {PlainKey::SkypeForBusinessEnabled, "No"},
    {PlainKey::TeamsEnabled, "No"},
    {PlainKey::CiscoJabberEnabled, "No"},
    {PlainKey::IVESEnabled, "No"},
    {PlainKey::DEXAEnabled, "No"},
    {PlainKey::ZoomEnabled, "No"},
    {PlainKey::ManualEnabled, "No"},
    {PlainKey::TeamsIndex, "0"},
    {PlainKey::SfbIndex, "1"},
    {PlainKey::CjabIndex, "2"},
    {PlainKey::IVESIndex, "3"},
    {PlainKey::DEXAIndex, "4"},
    {PlainKey::ZoomIndex, "5"},
    {PlainKey::ManualIndex, "6"},
    {PlainKey::ConnectionSettingsAppliedAtleastOnce, "No"},
    {PlainKey::NumberOfConnections, "7"},
    {PlainKey::SfbConnectionTriedLastTime, "No"},
    {PlainKey::CjabConnectionTriedLastTime, "No"},
    {PlainKey::IVESConnectionTriedLastTime, "No"},
};

// Written last: every application device slot set to NOAPP, devices unmuted, the nameplate off
// with empty text in Calibri 18Pt, and both update options at 1.
constexpr Plain kClosingDefaults[] = {
    {PlainKey::ApplicationDevice0, "NOAPP"},
    {PlainKey::ApplicationDevice1, "NOAPP"},
    {PlainKey::ApplicationDevice2, "NOAPP"},
    {PlainKey::ApplicationDevice3, "NOAPP"},
    {PlainKey::ApplicationDevice4, "NOAPP"},
    {PlainKey::DevicesMuted, "No"},
    {PlainKey::NameplateDisplayTextEnabled, "No"},
    {PlainKey::NameplateText, ""},
    {PlainKey::NameplateTextFontType, "Calibri"},
    {PlainKey::NameplateTextFontSize, "18Pt"},
    {PlainKey::ConfigureOptionsEnableAutoUpdates, "1"},
    {PlainKey::ConfigureOptionsFrequency, "1"},
};

// The first-run values of one grid row, in key attribute order after Enabled ("No" everywhere).
struct RowDefaults {
    std::string_view light, brightness, flash, sound, volume, ringMode;
};

// A row that neither sounds nor rings: full brightness, no tone at 0 % and ring mode off; only the
// light colour and, optionally, the flash speed vary.
constexpr RowDefaults kQuietRow(std::string_view light, std::string_view flash = "flash-value-noFlash") {
    return {light, "brightness-value-full", flash, "ringtone-noTone", "0 %", "ringmode-value-off"};
}

// The connection matters only for DND, which is red on Zoom and purple elsewhere, and
// IncomingCall, which is a quiet red row with low flash on IVES and elsewhere medium flash with
// the Standard tone at 25 % repeating.
RowDefaults rowDefaults(GridConnection c, GridStatus s) {
    switch (s) {
        case GridStatus::OnCall:
            return kQuietRow("color-red", "flash-value-low");
        case GridStatus::Available:
        case GridStatus::HeadsetAttached:
            return kQuietRow("color-green");
        case GridStatus::Away:
            return kQuietRow("color-yellow");
        case GridStatus::Busy:
        case GridStatus::InMeeting:
            return kQuietRow("color-red");
        case GridStatus::DND:
            return kQuietRow(c == GridConnection::Zoom ? "color-red" : "color-purple");
        case GridStatus::IncomingCall:
            if (c == GridConnection::IVES) return kQuietRow("color-red", "flash-value-low");
            return {"color-red", "brightness-value-full", "flash-value-medium", "Standard",
                    "25 %",      "ringmode-value-repeat"};
        case GridStatus::HeadsetDetached:
            return {"color-noColor", "brightness-noBrightness", "flash-value-noFlash", "ringtone-noTone",
                    "0 %",           "ringmode-value-off"};
    }
    // A status that none of the cases names gets a row of empty texts.
    return {};
}

// Slots are the outer loop and statuses the inner one, in gridStatuses order. Key::grid's answer
// is dereferenced directly, so every combination must have a key.
void appendGrid(std::vector<FirstRunDefault>& out, GridConnection c) {
    for (int slot = 0; slot < kSettingsLightSlots; ++slot)
        for (GridStatus s : gridStatuses(c)) {
            const RowDefaults r = rowDefaults(c, s);
            const auto key = [&](GridAttribute a) { return *Key::grid(c, s, a, slot); };
            out.push_back({key(GridAttribute::Enabled), "No", false});
            out.push_back({key(GridAttribute::Light), r.light, true});
            out.push_back({key(GridAttribute::Brightness), r.brightness, true});
            out.push_back({key(GridAttribute::FlashSpeed), r.flash, true});
            // Tune names are the same in every language; only the no-tone word is localised.
            out.push_back({key(GridAttribute::Sound), r.sound, r.sound == "ringtone-noTone"});
            out.push_back({key(GridAttribute::Volume), r.volume, false});
            out.push_back({key(GridAttribute::RingMode), r.ringMode, true});
        }
}

// Seven entries per slot: a green light given both as the RGB triple 0,150,0 (stored verbatim) and
// as the colour word, with no flash, full brightness, no tone and ring mode off.
void appendManual(std::vector<FirstRunDefault>& out) {
    for (int slot = 0; slot < kSettingsLightSlots; ++slot) {
        const auto key = [&](ManualAttribute a) { return *Key::manual(a, slot); };
        out.push_back({key(ManualAttribute::LightRGB), "0,150,0", false});
        out.push_back({key(ManualAttribute::Light), "color-green", true});
        out.push_back({key(ManualAttribute::Flash), "flash-value-noFlash", true});
        out.push_back({key(ManualAttribute::Brightness), "brightness-value-full", true});
        out.push_back({key(ManualAttribute::Ringtone), "ringtone-noTone", true});
        out.push_back({key(ManualAttribute::Volume), "0 %", false});
        out.push_back({key(ManualAttribute::Ringmode), "ringmode-value-off", true});
    }
}

std::vector<FirstRunDefault> buildDefaults() {
    std::vector<FirstRunDefault> out;
    // A capacity hint for the expected count; if the count differs, the vector only reallocates
    // and the list itself is unaffected.
    out.reserve(1092);
    for (const auto& p : kConnectionDefaults) out.push_back({p.key, p.text, false});
    // The vector order is the write order: the Skype for Business grid comes before the Teams
    // refresh token, which precedes the other five grids.
    appendGrid(out, GridConnection::Sfb);
    out.push_back({PlainKey::RefreshToken_Teams, "", false});
    for (GridConnection c : {GridConnection::Teams, GridConnection::Cjab, GridConnection::IVES,
                             GridConnection::DEXA, GridConnection::Zoom})
        appendGrid(out, c);
    appendManual(out);
    for (const auto& p : kClosingDefaults) out.push_back({p.key, p.text, false});
    return out;
}

}  // namespace

const std::vector<FirstRunDefault>& firstRunDefaults() {
    // A function-local static, so the list is built on the first call with thread-safe
    // initialisation, and every later call shares it.
    static const std::vector<FirstRunDefault> defaults = buildDefaults();
    return defaults;
}

void ConfigurationSettings::Settings_WriteDefaultValues() { Settings_WriteDefaultValues(sharedLocalizer()); }

void ConfigurationSettings::Settings_WriteDefaultValues(const Localizer& localizer) {
    const auto& defaults = firstRunDefaults();
    std::vector<SettingValue> values;
    values.reserve(defaults.size());
    for (const auto& d : defaults)
        values.push_back({d.key, d.localised ? localizer.localizedString(d.text) : std::string(d.text)});
    // One group and one file write: a first run interrupted half way leaves no half-written defaults.
    storeMany(values);
    flush();
}

// Keys already stored keep their values, so a store from an earlier run gains only the keys it
// lacks.
void ConfigurationSettings::fillMissingDefaults(const Localizer& localizer) {
    bool changed = false;
    {
        // The lookup and the insert share one lock, so no other writer can store a key between the
        // check and the insert.
        std::unique_lock lock(mutex_);
        for (const auto& d : firstRunDefaults()) {
            if (entries_.find(d.key.name()) != entries_.end()) continue;
            setLocked(d.key.name(), d.localised ? localizer.localizedString(d.text) : std::string(d.text));
            changed = true;
        }
    }
    // The save is scheduled after the lock is released, and only when at least one key was added.
    if (changed) scheduleSave();
}
