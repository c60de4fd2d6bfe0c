// The editor handlers of the settings page: what each choice stores, adjusts and previews.
#include "connections/core/ManualConnection.h"
#include "connections/page/ConnectionPageLogic.h"
#include "core/Alerts.h"
#include "core/DebugLog.h"
#include "devices/OrventDevices.h"

namespace {

// Device type codes in three closed ranges (3 to 9, 13 to 17 and 21 to 24) get the brightness
// coupling and flash-speed selection in onColour, onFlash and onCustomColour. Example: 10 falls
// outside all three, so choosing a colour for it leaves the brightness editor untouched.
bool isFlashAndDim(DeviceTypeCode t) {
    return (t >= 3 && t <= 9) || (t >= 13 && t <= 17) || (t >= 21 && t <= 24);
}

// These volume texts are compared literally by the sound editors. The none value goes with no tone
// and ring mode off. The half value is put back when a tone is chosen while the volume still reads
// none.
constexpr std::string_view kNoVolume = "0 %";
constexpr std::string_view kHalfVolume = "50 %";

}  // namespace

// Dispatches one editor's new text to its handler. The handlers read the new value back through
// shown(), so it is stored first. changed() is called once, after the handler has finished.
void ConnectionPageLogic::choose(PageEditor editor, const std::string& text) {
    // A choice without a light present does nothing. Without a row on a table page only the sound
    // editors act, and only where the page's connection has them keep tone, volume and ring mode
    // consistent and preview without a row.
    OrventDevices* light = chosenLight();
    // The slot is the connection's selected index, the same index chosenLight() just
    // range-checked, so each handler acts on the light it receives.
    const int slot = connection_.nSelectedDeviceIndex();
    const int row = state_.selectedRow;
    const bool soundEditor =
        editor == PageEditor::Ringtone || editor == PageEditor::Volume || editor == PageEditor::Ringmode;
    // Example: with no row chosen, a Volume choice passes here when the profile sets
    // soundEditorsWithoutRow, while a Light choice is logged and ignored.
    if (!light || (withoutRow(row) && !(soundEditor && profile_.soundEditorsWithoutRow))) {
        sharedDebugLog().WriteToLogFile("Page " + std::string(connection_.code()) +
                                        ": a choice without a light or row");
        return;
    }
    // Enabled exists only on table pages and CustomColour only on the manual page. A choice of
    // either on the wrong page is dropped before any shown text changes.
    if ((editor == PageEditor::Enabled && isManual()) || (editor == PageEditor::CustomColour && !isManual()))
        return;
    // CustomColour is excluded because onCustomColour validates the text first and restores the
    // previous value when the text is invalid.
    if (editor != PageEditor::CustomColour) shown(editor) = text;
    switch (editor) {
        case PageEditor::Enabled:
            onEnabled(*light, slot, row, text);
            break;
        case PageEditor::Light:
            onColour(*light, slot, row, text);
            break;
        case PageEditor::Flash:
            onFlash(*light, slot, row, text);
            break;
        case PageEditor::Brightness:
            onBrightness(*light, slot, row, text);
            break;
        case PageEditor::Ringtone:
            onRingtone(*light, slot, row, text);
            break;
        case PageEditor::Volume:
            onVolume(*light, slot, row, text);
            break;
        case PageEditor::Ringmode:
            onRingmode(*light, slot, row, text);
            break;
        case PageEditor::CustomColour:
            onCustomColour(*light, slot, text);
            break;
    }
    changed();
}

// Writes the chosen value into the row's Enabled cell and opens the value editors only for "Yes".
// The light itself is touched only when this row's status is the connection's current one.
void ConnectionPageLogic::onEnabled(OrventDevices& light, int slot, int row, const std::string& text) {
    setCell(row, slot, kColumnEnabled, text);
    setHelp(EditorHelpKeys(profile_, PageEditor::Enabled, row));
    setValueEditorsEnabled(text == "Yes");
    if (rowOnShow(row)) {
        if (text == "Yes") {
            // Switching on the row that is on show puts its status on the light at once, rather
            // than waiting for the next status change.
            ShowStatusOnLight(light, connection_.id(), connection_.currentStatus());
        } else {
            // The light keeps its colour, without blinking or sound. The light's worker runs the
            // steps after the blink cycle in progress.
            light.SetbStopBlinking(true);
            light.StopMusicPlay();
            light.SetVolumeMute();
            light.UpdateDovovIdazaColor();
        }
    }
    save();
}

// For flash-and-dim types the brightness follows the colour. The current brightness is remembered
// unless it is the no-brightness text. No colour then forces no brightness, and any other colour
// restores the remembered value, or full when only no-brightness was remembered. Example: dim is
// shown and no colour is chosen, so dim is remembered; choosing red later brings dim back.
void ConnectionPageLogic::onColour(OrventDevices& light, int slot, int row, const std::string& c) {
    const DeviceTypeCode type = light.byDeviceType();
    const std::string noColour = t("color-noColor");
    const std::string noBrightness = t("brightness-noBrightness");
    setHelp(EditorHelpKeys(profile_, PageEditor::Light, row));
    if (isFlashAndDim(type)) {
        std::string& brightness = shown(PageEditor::Brightness);
        if (brightness != noBrightness) rememberBrightness(slot, row, brightness);
        const std::string remembered = rememberedBrightness(slot, row);
        if (c == noColour)
            brightness = noBrightness;
        else
            brightness = remembered == noBrightness ? t("brightness-value-full") : remembered;
    }
    // No colour also means no flash. Any other colour brings back the flash speed remembered for
    // this slot and row.
    shown(PageEditor::Flash) = c == noColour ? t("flash-value-noFlash") : rememberedFlash(slot, row);

    // The manual page stores into the manual connection and always drives the light. Its RGB field
    // gets the table text for the chosen colour, or an empty string when the colour is not in the
    // table.
    if (isManual()) {
        light.SetlightColor(c);
        light.UpdateDovovIdazaColor();
        manual_.SetValue(ManualAttribute::Light, slot, c);
        shown(PageEditor::CustomColour) = ManualColourFieldText(c, type, localize_);
    } else {
        // Colour, brightness and flash cells are written together so the row stays consistent, but
        // the light changes only for the row on show.
        setCell(row, slot, kColumnLight, c);
        setCell(row, slot, kColumnBrightness, shown(PageEditor::Brightness));
        setCell(row, slot, kColumnFlashSpeed, shown(PageEditor::Flash));
        if (rowOnShow(row)) {
            light.SetlightColor(c);
            light.UpdateDovovIdazaColor();
        }
    }
    save();
}

// The speed is remembered first, so a later colour choice in onColour can restore it. The light's
// flash speed is set whichever row is edited, while the visible change happens only for the row on
// show.
void ConnectionPageLogic::onFlash(OrventDevices& light, int slot, int row, const std::string& f) {
    const DeviceTypeCode type = light.byDeviceType();
    setHelp(EditorHelpKeys(profile_, PageEditor::Flash, row));
    rememberFlash(slot, row, f);
    if (!isManual()) setCell(row, slot, kColumnFlashSpeed, f);
    light.SetflashSpeed(f);
    if (rowOnShow(row)) {
        const bool noFlash = f == t("flash-value-noFlash");
        // A flash text other than low, medium or high still starts the flash, but selects no
        // speed.
        if (isFlashAndDim(type)) {
            if (noFlash) {
                light.StopLightFlash();
                light.UpdateDovovIdazaColor();
            } else {
                light.UpdateDovovIdazaColor();
                light.StartLightFlash();
                if (f == t("flash-value-low"))
                    light.SelectLightFlashSpeed(1);
                else if (f == t("flash-value-medium"))
                    light.SelectLightFlashSpeed(2);
                else if (f == t("flash-value-high"))
                    light.SelectLightFlashSpeed(3);
            }
        } else if (IsLegacyCodeLight(type)) {
            // Light types that are in neither group get no visible change here; only their stored
            // speed changes.
            if (noFlash) {
                // The colour follows the blink cycle in progress on the light's worker.
                light.SetbStopBlinking(true);
                light.UpdateDovovIdazaColor();
            } else {
                // A stop that arrives meanwhile (a reset, quit) wins over this blink.
                light.StartBlinkingThreadUnlessStopped(light.blinkStopCount(), connection_.code());
            }
        }
    }
    // On the manual page the value is stored after the light is driven, whereas table cells are
    // written before.
    if (isManual()) manual_.SetValue(ManualAttribute::Flash, slot, f);
    save();
}

// The brightness is remembered so colour changes can restore it. Full clears the dim and dim sets
// it; any other text sets only the light's stored brightness.
void ConnectionPageLogic::onBrightness(OrventDevices& light, int slot, int row, const std::string& b) {
    setHelp(EditorHelpKeys(profile_, PageEditor::Brightness, row));
    rememberBrightness(slot, row, b);
    if (isManual())
        manual_.SetValue(ManualAttribute::Brightness, slot, b);
    else
        setCell(row, slot, kColumnBrightness, b);
    if (rowOnShow(row)) {
        light.SetlightBrightness(b);
        if (b == t("brightness-value-full"))
            light.ClearLightDim();
        else if (b == t("brightness-value-dim"))
            light.SetLightDim();
    }
    save();
}

// Keeps tone, volume and ring mode consistent. No tone forces a none volume and ring mode off. A
// real tone raises a none volume to half and an off ring mode to play once. Example: with "0 %"
// and off showing, choosing a tone gives "50 %" and play once.
void ConnectionPageLogic::onRingtone(OrventDevices& light, int slot, int row, const std::string& r) {
    if (!withoutRow(row)) setHelp(EditorHelpKeys(profile_, PageEditor::Ringtone, row));
    if (r == t("ringtone-noTone")) {
        shown(PageEditor::Volume) = kNoVolume;
        shown(PageEditor::Ringmode) = t("ringmode-value-off");
    } else {
        if (shown(PageEditor::Volume) == kNoVolume) shown(PageEditor::Volume) = kHalfVolume;
        if (shown(PageEditor::Ringmode) == t("ringmode-value-off"))
            shown(PageEditor::Ringmode) = t("ringmode-value-playOnce");
    }
    if (isManual()) {
        manual_.SetValue(ManualAttribute::Ringtone, slot, r);
    } else {
        setCell(row, slot, kColumnSound, r);
        setCell(row, slot, kColumnVolume, shown(PageEditor::Volume));
        setCell(row, slot, kColumnRingMode, shown(PageEditor::Ringmode));
    }
    // The preview runs even without a row. Without a row no cell is written and nothing is saved,
    // so the stored configuration stays as it was.
    previewSound(light, rowOnShow(row));
    if (!withoutRow(row)) save();
}

// Only the none volume pulls the other two editors, to no tone and off. Any other volume leaves
// tone and ring mode as they are.
void ConnectionPageLogic::onVolume(OrventDevices& light, int slot, int row, const std::string& v) {
    if (!withoutRow(row)) setHelp(EditorHelpKeys(profile_, PageEditor::Volume, row));
    if (v == kNoVolume) {
        shown(PageEditor::Ringtone) = t("ringtone-noTone");
        shown(PageEditor::Ringmode) = t("ringmode-value-off");
    }
    if (isManual()) {
        manual_.SetValue(ManualAttribute::Volume, slot, v);
    } else {
        setCell(row, slot, kColumnVolume, v);
        setCell(row, slot, kColumnSound, shown(PageEditor::Ringtone));
        setCell(row, slot, kColumnRingMode, shown(PageEditor::Ringmode));
    }
    previewSound(light, rowOnShow(row));
    if (!withoutRow(row)) save();
}

// Off empties tone and volume, mirroring the no-tone case of onRingtone.
void ConnectionPageLogic::onRingmode(OrventDevices& light, int slot, int row, const std::string& m) {
    if (!withoutRow(row)) setHelp(EditorHelpKeys(profile_, PageEditor::Ringmode, row));
    const std::string off = t("ringmode-value-off");
    if (m == off) {
        shown(PageEditor::Ringtone) = t("ringtone-noTone");
        shown(PageEditor::Volume) = kNoVolume;
    }
    // Stored before the preview, so the light shows the ring mode just chosen.
    if (isManual()) {
        manual_.SetValue(ManualAttribute::Ringmode, slot, m);
    } else {
        setCell(row, slot, kColumnRingMode, m);
        setCell(row, slot, kColumnSound, shown(PageEditor::Ringtone));
        setCell(row, slot, kColumnVolume, shown(PageEditor::Volume));
    }
    // Play once clears repeat, repeat sets it, and off also stops and mutes. The status is then
    // shown again so the light plays according to the new mode.
    if (rowOnShow(row)) {
        if (m == t("ringmode-value-playOnce")) {
            light.ClearMusicRepeat();
        } else if (m == t("ringmode-value-repeat")) {
            light.SetMusicRepeat();
        } else if (m == off) {
            light.ClearMusicRepeat();
            light.StopMusicPlay();
            light.SetVolumeMute();
        }
        // On the manual page the status becomes Online before it is shown, so the preview always
        // uses the Online setting.
        if (isManual()) connection_.SetCurrentStatus("Online");
        ShowStatusOnLight(light, connection_.id(), connection_.currentStatus());
    }
    if (!withoutRow(row)) save();
}

// Sound needs both a tone and a volume other than none. If either is missing the light is stopped
// and muted.
void ConnectionPageLogic::previewSound(OrventDevices& light, bool onShow) {
    const bool tone = shown(PageEditor::Ringtone) != t("ringtone-noTone");
    const bool audible = shown(PageEditor::Volume) != kNoVolume;
    // The short tone plays, and silence silences, whichever row is edited; only the row on show
    // rings on after the tone.
    if (tone && audible) {
        tonePreview(light);
        if (onShow && shown(PageEditor::Ringmode) == t("ringmode-value-repeat")) {
            light.StartMusicPlay();
            light.SetMusicRepeat();
        }
    } else {
        light.StopMusicPlay();
        light.SetVolumeMute();
    }
}

// Plays the shown tone, picked by device type and tone text, at the shown volume for kTonePreview,
// then stops it again.
void ConnectionPageLogic::tonePreview(OrventDevices& light) {
    light.SelectMusicToPlay(
        PresenceSource::GetMusicIndexToPlay(light.byDeviceType(), shown(PageEditor::Ringtone)));
    light.ClearVolumeMute();
    light.StartMusicPlay();
    light.SetMusicVolume(PresenceSource::GetVolumeLevel(shown(PageEditor::Volume)));
    light.Pause(kTonePreview);
    light.StopMusicPlay();
}

// An invalid RGB text raises an alert and puts back the last accepted text. Nothing is stored and
// nothing is saved.
void ConnectionPageLogic::onCustomColour(OrventDevices& light, int slot, const std::string& text) {
    setHelp(EditorHelpKeys(profile_, PageEditor::CustomColour, -1));
    if (!IsValidRgbText(text)) {
        (void)services_.alerts.display("Signalcast", t("manualApp-rgb-error"));
        shown(PageEditor::CustomColour) = lightColorRgbPreviousValue_;
        return;
    }
    shown(PageEditor::CustomColour) = text;
    const DeviceTypeCode type = light.byDeviceType();
    const bool black = text == "0,0,0";
    // Only a changed RGB text marks the colour as custom; entering the same text again keeps the
    // named colour shown.
    if (text != lightColorRgbPreviousValue_) shown(PageEditor::Light) = t("color-customColor");
    if (isFlashAndDim(type)) {
        const std::string noBrightness = t("brightness-noBrightness");
        std::string& brightness = shown(PageEditor::Brightness);
        // Row 0 is passed because the manual page remembers brightness and flash per slot only.
        if (brightness != noBrightness) rememberBrightness(slot, 0, brightness);
        if (black) {
            shown(PageEditor::Light) = t("color-noColor");
            brightness = noBrightness;
        } else {
            const std::string remembered = rememberedBrightness(slot, 0);
            brightness = remembered == noBrightness ? t("brightness-value-full") : remembered;
        }
    }
    // "0,0,0" means no colour and no flash, overriding the custom mark set above. Any other text
    // restores the remembered flash.
    if (black) {
        shown(PageEditor::Light) = t("color-noColor");
        shown(PageEditor::Flash) = t("flash-value-noFlash");
    } else {
        shown(PageEditor::Flash) = rememberedFlash(slot, 0);
    }
    // The light receives both the colour word and the RGB text before its colour is updated.
    light.SetlightColor(shown(PageEditor::Light));
    light.SetlightColorRGB(text);
    light.UpdateDovovIdazaColor();
    lightColorRgbPreviousValue_ = text;
    manual_.SetValue(ManualAttribute::LightRGB, slot, text);
    // The slot's colour becomes the custom colour word too, or the next status update would show
    // the colour stored before and the user's choice would be lost.
    if (shown(PageEditor::Light) == t("color-customColor"))
        manual_.SetValue(ManualAttribute::Light, slot, shown(PageEditor::Light));
    save();
}
