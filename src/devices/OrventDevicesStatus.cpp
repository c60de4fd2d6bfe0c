// Status to light: the seven connection members of OrventDevices and the update they share.
#include <string>

#include "core/DebugLog.h"
#include "devices/OrventDevices.h"
#include "devices/ToneLookups.h"

namespace {

constexpr std::string_view kOffline = "Offline";
constexpr std::string_view kEnabledYes = "Yes";
constexpr std::string_view kVolumeZero = "0 %";

std::string cellText(const std::optional<std::string>& cell) { return cell.value_or(std::string()); }

}  // namespace

void OrventDevices::UpdateKelsaForSfbStatus(std::string_view status) {
    updateForStatus(kSfbStatusFamily, status);
}
void OrventDevices::UpdateKelsaForTeamsStatus(std::string_view status) {
    updateForStatus(kTeamsStatusFamily, status);
}
void OrventDevices::UpdateKelsaForCjabStatus(std::string_view status) {
    updateForStatus(kCjabStatusFamily, status);
}
void OrventDevices::UpdateKelsaForIVESStatus(std::string_view status) {
    updateForStatus(kIVESStatusFamily, status);
}
void OrventDevices::UpdateKelsaForDexaStatus(std::string_view status) {
    updateForStatus(kDexaStatusFamily, status);
}
void OrventDevices::UpdateKelsaForZoomStatus(std::string_view status) {
    updateForStatus(kZoomStatusFamily, status);
}
void OrventDevices::UpdateKelsaForManualStatus(std::string_view status) {
    updateForStatus(kManualStatusFamily, status);
}

void OrventDevices::updateForStatus(const StatusFamily& family, std::string_view status) {
    // A window that uses the light, a sleeping system or a quitting application keeps updates
    // away; no lock is taken.
    if (mainUi_.bShuttingDown()) return;
    if (bDiagnosticsMode_) return;
    if (bIdentificationMode()) return;
    if (mainUi_.bPowerModeSleep()) return;

    const std::int32_t slot = nDeviceIndex_;
    std::mutex* lock = mainUi_.deviceSyncLock(slot);
    if (lock == nullptr) {
        sharedDebugLog().WriteToLogFile("OrventDevices: status update for a light without a slot " +
                                        std::to_string(slot));
        return;
    }
    // The lock keeps two updates of this light from mixing their work in the worker's queue; the
    // worker then runs each update's work in one piece.
    std::lock_guard guard(*lock);
    if (family.lists(status)) {
        (void)applyStatusRow(family, status);
    } else if (status == kOffline) {
        resetForOffline();
    }
}

bool OrventDevices::applyStatusRow(const StatusFamily& family, std::string_view status) {
    const std::int32_t slot = nDeviceIndex_;
    const bool sound = IsSoundLight(byDeviceType_);
    if (family.code == kManualStatusFamily.code) {
        const ManualLookSource* source = sources_.manualSource();
        if (source == nullptr) return false;
        const ManualLook look = source->manualLook(slot);
        {
            std::lock_guard texts(textsMutex_);
            settings_.lightColorRGB = cellText(look.lightRgb);
            settings_.lightColor = cellText(look.light);
            settings_.lightBrightness = cellText(look.brightness);
            settings_.flashSpeed = cellText(look.flashSpeed);
            if (sound) {
                settings_.selectMusic = cellText(look.ringtone);
                settings_.volumeLevel = cellText(look.volume);
                settings_.ringMode = cellText(look.ringMode);
            }
        }
    } else {
        const StatusTableSource* source = sources_.tableSource(family.code);
        if (source == nullptr) return false;
        const StatusLook look = source->statusLook(status, slot);
        // A row that is not switched on leaves the light as it is, blinking or tune included.
        if (look[kColumnEnabled] != kEnabledYes) return false;
        std::lock_guard texts(textsMutex_);
        settings_.lightColor = cellText(look[kColumnLight]);
        settings_.lightBrightness = cellText(look[kColumnBrightness]);
        settings_.flashSpeed = cellText(look[kColumnFlashSpeed]);
        if (sound) {
            settings_.selectMusic = cellText(look[kColumnSound]);
            settings_.volumeLevel = cellText(look[kColumnVolume]);
            settings_.ringMode = cellText(look[kColumnRingMode]);
        }
    }
    UpdateKelsa(family.code, status);
    return true;
}

void OrventDevices::resetForOffline() {
    // No wait for the blink loop: the worker runs the reset after the cycle in progress.
    SetbStopBlinking(true);
    ResetDovovidaza();
}

void OrventDevices::UpdateKelsa(std::string_view code, std::string_view /*status*/) {
    try {
        // No wait for the blink loop: the worker runs what follows after the cycle in progress.
        SetbStopBlinking(true);
        // A stop from elsewhere (a reset, the quit) after this point cancels the blink below.
        const std::uint64_t stopsSeen = blinkStopCount();

        const DeviceTypeCode type = byDeviceType_;
        const LightSettings look = settings();
        if (IsLegacyCodeLight(type)) {
            // A legacy light cannot flash by itself: any flash word but "no flash", an unknown one
            // included, blinks it in software. It takes no brightness or sound.
            if (look.flashSpeed == text("flash-value-noFlash")) {
                UpdateDovovIdazaColor();
            } else {
                (void)StartBlinkingThreadUnlessStopped(stopsSeen, code);
            }
            return;
        }

        if (IsSoundLight(type) && bUpdateKelsaSound_) updateSound(code, look);

        if (look.lightBrightness == text("brightness-value-full")) {
            ClearLightDim();
        } else if (look.lightBrightness == text("brightness-value-dim")) {
            SetLightDim();
        }

        if (look.flashSpeed == text("flash-value-noFlash")) {
            StopLightFlash();
            UpdateDovovIdazaColor();
        } else {
            UpdateDovovIdazaColor();
            StartLightFlash();
            // An unknown flash word keeps the speed the light had.
            if (look.flashSpeed == text("flash-value-low")) {
                SelectLightFlashSpeed(1);
            } else if (look.flashSpeed == text("flash-value-medium")) {
                SelectLightFlashSpeed(2);
            } else if (look.flashSpeed == text("flash-value-high")) {
                SelectLightFlashSpeed(3);
            }
        }
    } catch (...) {
        // The remaining steps are skipped; the caller still releases the light's lock.
    }
}

void OrventDevices::updateSound(std::string_view code, const LightSettings& look) {
    StopMusicPlay();
    SetVolumeMute();
    const bool silent = look.selectMusic == text("ringtone-noTone") || look.volumeLevel == kVolumeZero ||
                        look.ringMode == text("ringmode-value-off");
    if (silent) {
        StopMusicPlay();
        SetVolumeMute();
        return;
    }
    // The tune and volume are taken from the connection being shown only when the light carries
    // its code; otherwise the light plays tune 1 at level 2.
    const std::string codes = connectedApplication();
    bool answered = false;
    for (std::string_view c : kConnectionCodeOrder) {
        if (codes.find(c) != std::string::npos && code == c) {
            answered = true;
            break;
        }
    }
    const DeviceTypeCode type = byDeviceType_;
    SelectMusicToPlay(answered ? GetMusicIndexToPlay(type, look.selectMusic) : 1);
    ClearVolumeMute();
    SetMusicVolume(answered ? GetVolumeLevel(look.volumeLevel) : 2);

    if (look.ringMode == text("ringmode-value-playOnce")) {
        StartMusicPlay();
        Pause(kPlayOncePause);
        StopMusicPlay();
        ClearMusicRepeat();
    } else if (look.ringMode == text("ringmode-value-repeat")) {
        StartMusicPlay();
        SetMusicRepeat();
    }
}
