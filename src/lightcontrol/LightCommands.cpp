// The light commands: each changes the slot's own bytes and sends the report of the light's type.
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/NamedColours.h"

namespace {

// Plain functions so they convert to the bool(*)(DeviceTypeCode) that changeSlotBytes takes: the
// light-control and level commands accept RGB, headset and name-display lights.
constexpr bool takesLevels(DeviceTypeCode t) { return IsColourRangeLight(t); }
// The music commands accept only sound lights, so a tune or volume change on any other type
// answers kLightNoDevice and leaves the bytes alone.
constexpr bool takesTunes(DeviceTypeCode t) { return IsSoundLight(t); }

// Sends the slot's bytes in the report its type takes.
LightResult sendBytes(LightControlLibrary& lib, std::uint8_t slot, DeviceTypeCode type,
                      const LightBytes& bytes) {
    // The three sets are disjoint (RGB 3, 4, 6, 7, 12-16, 21-24; headset 5, 8-11; name display
    // 17), so at most one branch fits; a legacy or untyped slot falls through to kLightNoDevice.
    if (IsRgbLight(type)) return lib.sendLightReport(slot, bytes);
    if (IsHeadsetLight(type)) return lib.sendHeadsetReport(slot, bytes);
    if (IsNameDisplay(type)) return lib.sendNameDisplayLightControl(slot, bytes);
    return kLightNoDevice;
}

// Changes the slot's bytes under the library's lock, copies out the type and the resulting bytes,
// then sends outside the lock. The change stays in the slot even when the send fails, so the next
// command carries it. Example: an RGB slot whose byLightControl is 0x04 gets TurnOffV30Light,
// becomes 0x05, and that byte travels in the 8-byte report.
template <class Change>
LightResult command(std::uint8_t slot, bool (*accepts)(DeviceTypeCode), Change change) {
    const auto lib = sharedLightControlLibrary();
    DeviceTypeCode type = 0;
    LightBytes bytes;
    const LightResult r = lib->changeSlotBytes(slot, accepts, change, type, bytes);
    if (r != kLightSuccess) return r;
    return sendBytes(*lib, slot, type, bytes);
}

// setBits and clearBits touch only the mask's bits; the other flags in the byte keep their values.
void setBits(std::uint8_t& byte, std::uint8_t mask) { byte = static_cast<std::uint8_t>(byte | mask); }
void clearBits(std::uint8_t& byte, std::uint8_t mask) { byte = static_cast<std::uint8_t>(byte & ~mask); }
// Replaces the masked field and drops bits of value outside the mask. Example: byte 0x05, mask
// 0x38, value 0x10 gives (0x05 & ~0x38) | 0x10 = 0x15.
void putBits(std::uint8_t& byte, std::uint8_t mask, std::uint8_t value) {
    byte = static_cast<std::uint8_t>((byte & ~mask) | (value & mask));
}

// Legacy lights get their colour as a single code; every other type gets three levels through
// TurnOnRGBLights, which checks the type again.
LightResult namedColour(std::uint8_t slot, NamedColour colour) {
    DeviceTypeCode type = 0;
    if (const LightResult r = sharedLightControlLibrary()->slotType(slot, type); r != kLightSuccess) {
        return r;
    }
    if (IsLegacyCodeLight(type)) {
        const auto code = NamedColourCode(colour, type);
        if (!code) return kLightNoDevice;  // orange has no legacy code
        return HIDSendKelsaControlCode(slot, *code);
    }
    if (const auto levels = NamedColourLevels(colour, type)) {
        return TurnOnRGBLights(slot, (*levels)[0], (*levels)[1], (*levels)[2]);
    }
    // A light of no known type: only orange, which has no value here either, says so.
    return colour == NamedColour::Orange ? kLightNoDevice : kLightSuccess;
}

}  // namespace

LightResult TurnOnV30Light(std::uint8_t slot) {
    return command(slot, takesLevels, [](LightBytes& b) { clearBits(b.byLightControl, byMaskLightOnOff); });
}
LightResult TurnOffV30Light(std::uint8_t slot) {
    return command(slot, takesLevels, [](LightBytes& b) { setBits(b.byLightControl, byMaskLightOnOff); });
}
LightResult SetRedColorBrightnessLevel(std::uint8_t slot, std::uint8_t level) {
    return command(slot, takesLevels, [level](LightBytes& b) { b.byRedValue = level; });
}
LightResult SetGreenColorBrightnessLevel(std::uint8_t slot, std::uint8_t level) {
    return command(slot, takesLevels, [level](LightBytes& b) { b.byGreenValue = level; });
}
LightResult SetBlueColorBrightnessLevel(std::uint8_t slot, std::uint8_t level) {
    return command(slot, takesLevels, [level](LightBytes& b) { b.byBlueValue = level; });
}
LightResult StartLightFlash(std::uint8_t slot) {
    return command(slot, takesLevels,
                   [](LightBytes& b) { setBits(b.byLightControl, byMaskLightFlashOnOff); });
}
LightResult StopLightFlash(std::uint8_t slot) {
    return command(slot, takesLevels,
                   [](LightBytes& b) { clearBits(b.byLightControl, byMaskLightFlashOnOff); });
}
LightResult SelectLightFlashSpeed(std::uint8_t slot, std::uint8_t speed) {
    // One bit per speed: speed 3 is placed as 4.
    const std::uint8_t field = speed == 3 ? 4 : speed;
    // The speed sits in bits 3-5. Example: speed 3 becomes field 4, 4 << 3 = 0x20; speed 2 gives
    // 0x10; speed 8 gives 0x40, which the mask clears to 0.
    return command(slot, takesLevels, [field](LightBytes& b) {
        putBits(b.byLightControl, byMaskLightFlashSpeed, static_cast<std::uint8_t>(field << 3));
    });
}
LightResult SetLightDim(std::uint8_t slot) {
    return command(slot, takesLevels,
                   [](LightBytes& b) { setBits(b.byLightControl, byMaskLightDimControl); });
}
LightResult ClearLightDim(std::uint8_t slot) {
    return command(slot, takesLevels,
                   [](LightBytes& b) { clearBits(b.byLightControl, byMaskLightDimControl); });
}

// Only the low four bits of tune are kept: tune 0x13 selects 0x03 and leaves the play and repeat
// bits as they were.
LightResult SelectMusicToPlay(std::uint8_t slot, std::uint8_t tune) {
    return command(slot, takesTunes,
                   [tune](LightBytes& b) { putBits(b.byMusicControl_1, byMaskMusicSelect, tune); });
}
LightResult StartMusicPlay(std::uint8_t slot) {
    return command(slot, takesTunes, [](LightBytes& b) { setBits(b.byMusicControl_1, byMaskMusicOnOff); });
}
LightResult StopMusicPlay(std::uint8_t slot) {
    return command(slot, takesTunes, [](LightBytes& b) { clearBits(b.byMusicControl_1, byMaskMusicOnOff); });
}
LightResult SetMusicRepeat(std::uint8_t slot) {
    return command(slot, takesTunes,
                   [](LightBytes& b) { setBits(b.byMusicControl_1, byMaskMusicRepeatOnOff); });
}
LightResult ClearMusicRepeat(std::uint8_t slot) {
    return command(slot, takesTunes,
                   [](LightBytes& b) { clearBits(b.byMusicControl_1, byMaskMusicRepeatOnOff); });
}
LightResult SetVolumeMute(std::uint8_t slot) {
    return command(slot, takesTunes, [](LightBytes& b) { setBits(b.byMusicControl_2, byMaskMute); });
}
LightResult ClearVolumeMute(std::uint8_t slot) {
    return command(slot, takesTunes, [](LightBytes& b) { clearBits(b.byMusicControl_2, byMaskMute); });
}
// Volume fills the low four bits (0-15); higher bits of volume are dropped and the mute bit 0x80
// is left untouched.
LightResult SetMusicVolume(std::uint8_t slot, std::uint8_t volume) {
    return command(slot, takesTunes,
                   [volume](LightBytes& b) { putBits(b.byMusicControl_2, byMaskVolumeControl, volume); });
}

// Four separate commands, each sending its own report (two for a name display), and the first
// failure stops the chain with the earlier changes already stored. The type check comes first so a
// slot that takes no levels answers kLightNoDevice before any change.
LightResult TurnOnRGBLights(std::uint8_t slot, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    DeviceTypeCode type = 0;
    if (const LightResult r = sharedLightControlLibrary()->slotType(slot, type); r != kLightSuccess) {
        return r;
    }
    if (!IsColourRangeLight(type)) return kLightNoDevice;
    if (const LightResult r = TurnOnV30Light(slot); r != kLightSuccess) return r;
    if (const LightResult r = SetRedColorBrightnessLevel(slot, red); r != kLightSuccess) return r;
    if (const LightResult r = SetGreenColorBrightnessLevel(slot, green); r != kLightSuccess) return r;
    return SetBlueColorBrightnessLevel(slot, blue);
}

LightResult TurnOnGreenLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Green); }
LightResult TurnOnRedLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Red); }
LightResult TurnOnMagentaLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Magenta); }
LightResult TurnOnYellowLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Yellow); }
LightResult TurnOnBlueLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Blue); }
LightResult TurnOnCyanLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Cyan); }
LightResult TurnOnWhiteLight(std::uint8_t slot) { return namedColour(slot, NamedColour::White); }
LightResult TurnOnOrangeLight(std::uint8_t slot) { return namedColour(slot, NamedColour::Orange); }

// Slots of no category (type 0, or types 18-20) answer success without sending anything.
LightResult TurnOffLight(std::uint8_t slot) {
    DeviceTypeCode type = 0;
    if (const LightResult r = sharedLightControlLibrary()->slotType(slot, type); r != kLightSuccess) {
        return r;
    }
    if (IsLegacyCodeLight(type)) {
        // Relies on NamedColourCode having an Off code for types 1 and 2.
        const std::uint8_t code = *NamedColourCode(NamedColour::Off, type);
        if (type == 2) {
            // The 64-byte light takes its off code twice.
            (void)HIDSendKelsaControlCode(slot, code);
        }
        // Only the second send's result is answered for type 2; the first one's result is dropped.
        return HIDSendKelsaControlCode(slot, code);
    }
    if (IsColourRangeLight(type)) return TurnOffV30Light(slot);
    return kLightSuccess;
}
