#pragma once
// The light control library: free functions over the one installed LightControlLibrary
// (see LightControlLibrary.h for how the HID backend, main loop and clock are installed).
// No function throws; each answers with a result code (FindDevices with a bool).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lightcontrol/DeviceTypeCode.h"

using LightResult = std::uint32_t;
inline constexpr LightResult kLightSuccess = 0;
// No light plugged or counted, no device list, or the light's type does not take the operation.
inline constexpr LightResult kLightNoDevice = 0xE00002C0;
// No device at the slot (the slot is not below the light count, or not below five).
inline constexpr LightResult kLightBadArgument = 0xE00002C2;
// Any other value is the HID backend's code from the last report transfer.

// The device table has this many records; further matched devices are not listed.
inline constexpr int kMaxKelsaDevices = 5;

// Light control byte.
inline constexpr std::uint8_t byMaskLightOnOff = 0x01;       // 1 = off
inline constexpr std::uint8_t byMaskLightDimControl = 0x02;  // 1 = dimmed
inline constexpr std::uint8_t byMaskLightFlashOnOff = 0x04;  // 1 = flashing
inline constexpr std::uint8_t byMaskLightFlashSpeed = 0x38;  // 0x08, 0x10, 0x20: speed 1, 2, 3
// First music byte.
inline constexpr std::uint8_t byMaskMusicSelect = 0x0F;
inline constexpr std::uint8_t byMaskMusicOnOff = 0x10;
inline constexpr std::uint8_t byMaskMusicRepeatOnOff = 0x20;
inline constexpr std::uint8_t byMaskBit6Bit7 = 0xC0;
// Second music byte.
inline constexpr std::uint8_t byMaskVolumeControl = 0x0F;
inline constexpr std::uint8_t byMaskMute = 0x80;

// The colour, light-control and music bytes of one light slot. Each slot has its own set, so a
// value set for one light never travels in a report to another.
struct LightBytes {
    std::uint8_t byRedValue = 0;
    std::uint8_t byGreenValue = 0;
    std::uint8_t byBlueValue = 0;
    std::uint8_t byLightControl = 0;
    std::uint8_t byMusicControl_1 = 0;
    std::uint8_t byMusicControl_2 = 0;
    bool operator==(const LightBytes&) const = default;
};

// The record of one light slot.
struct DeviceInfo {
    DeviceTypeCode byType = 0;                    // 0 = none yet
    std::array<std::uint8_t, 8> abyReport{};      // 8-byte light report last built for the slot
    std::array<std::uint8_t, 8> abyLastReport{};  // 8-byte light report last sent successfully
    LightBytes lightBytes;                        // the slot's colour, light-control, music bytes
};

// A copy of the device table, taken under the library's lock. Records at and beyond the light
// count keep what they last held.
std::array<DeviceInfo, kMaxKelsaDevices> asDeviceInfo();
// The type of one slot, or 0 for a slot outside 0-4.
DeviceTypeCode GetDeviceTypeCode(int slot);
// What tells the light of a slot apart from any other while it stays plugged in (a new plug is a
// new identity); empty for a slot without a light.
std::string GetDeviceIdentity(int slot);
// The number of lights listed by the last discovery (0 after ReleaseDevices).
std::int32_t GetNumberOfKelsaDevices();
// True when the last discovery found a light or a plug notice came since; false after an unplug.
bool IsDevicePlugged();

// ---- Discovery

using HotPlugFunction = std::function<void()>;

// Discovers and types the lights and writes their number through count (when not null). True when
// the listing was done; false when the HID manager cannot be created or opened. Main thread only.
bool FindDevices(std::int32_t* count);
// Forgets the lights, closes the HID manager and makes waiting and later name-display operations
// end. Main thread only.
void ReleaseDevices();
// The application's plug and unplug functions, called on the main loop after a light arrives or
// goes; an empty function is allowed. A second registration replaces the first.
void RegisterForOnUsbHidDeviceHotPlugCallBack(HotPlugFunction function);
void RegisterForOnUsbHidDeviceHotUnPlugCallBack(HotPlugFunction function);
// Reads a light's unique ID (RGB lights by feature report; the name display sends its request and
// yields 0).
LightResult GetDeviceUniqueId(std::uint8_t slot, std::uint32_t* id);

// ---- Senders

using NameDisplayReport = std::array<std::uint8_t, 64>;

// Legacy code report (types 1 and 2).
LightResult HIDSendKelsaControlCode(std::uint8_t slot, std::uint8_t colourCode);
// 8-byte light report (RGB lights); not sent when equal to the last one sent to the slot.
LightResult HIDSendKelsa30ControlCode(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                      std::uint8_t blue, std::uint8_t lightControl, std::uint8_t music1,
                                      std::uint8_t music2);
// 16-byte headset light report with report ID 5 (headset lights).
LightResult HIDSendVindraControlCode(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue, std::uint8_t lightControl);
// One name-display report, sent once under the report lock (type 17).
LightResult SendKelsaNameDisplayControlCommand(std::uint8_t slot, const NameDisplayReport& report);
// Name-display light control (command 08) then colour (command 01), under the operation lock.
LightResult SendNameDisplayLightControlCommand(std::uint8_t slot, std::uint8_t red, std::uint8_t green,
                                               std::uint8_t blue, std::uint8_t lightControl);
// Name-display clear text (command 02) and text start offset (command 04).
LightResult ClearTextOnNameDisplay(std::uint8_t slot);
LightResult SetTextStartOffsetOnNameDisplay(std::uint8_t slot, std::uint8_t offset);
// Sends the unique-ID request (command 06); the ID stays 0.
LightResult GetNameDisplayDeviceUniqueId(std::uint8_t slot, std::uint32_t* id);

// For multi-report name-display operations: 0 when the slot is a plugged name display, else
// kLightNoDevice or kLightBadArgument, in the order the name-display commands test them.
LightResult CheckNameDisplaySlot(std::uint8_t slot);

// Holds the name-display operation lock for a whole multi-report operation. acquired() is false
// when ReleaseDevices ended the wait (or came before it); the operation must then end.
class NameDisplayOperationLock {
public:
    NameDisplayOperationLock();
    ~NameDisplayOperationLock();
    NameDisplayOperationLock(const NameDisplayOperationLock&) = delete;
    NameDisplayOperationLock& operator=(const NameDisplayOperationLock&) = delete;
    bool acquired() const { return acquired_; }

private:
    std::shared_ptr<class LightControlLibrary> library_;
    bool acquired_ = false;
};

// ---- Commands (the slot's own bytes are changed, then the report of its type is sent)

LightResult TurnOnV30Light(std::uint8_t slot);
LightResult TurnOffV30Light(std::uint8_t slot);
LightResult SetRedColorBrightnessLevel(std::uint8_t slot, std::uint8_t level);
LightResult SetGreenColorBrightnessLevel(std::uint8_t slot, std::uint8_t level);
LightResult SetBlueColorBrightnessLevel(std::uint8_t slot, std::uint8_t level);
LightResult StartLightFlash(std::uint8_t slot);
LightResult StopLightFlash(std::uint8_t slot);
// speed 0-7; 3 is placed as 4, so speeds 1, 2, 3 give 0x08, 0x10, 0x20.
LightResult SelectLightFlashSpeed(std::uint8_t slot, std::uint8_t speed);
LightResult SetLightDim(std::uint8_t slot);
LightResult ClearLightDim(std::uint8_t slot);

LightResult SelectMusicToPlay(std::uint8_t slot, std::uint8_t tune);
LightResult StartMusicPlay(std::uint8_t slot);
LightResult StopMusicPlay(std::uint8_t slot);
LightResult SetMusicRepeat(std::uint8_t slot);
LightResult ClearMusicRepeat(std::uint8_t slot);
LightResult SetVolumeMute(std::uint8_t slot);
LightResult ClearVolumeMute(std::uint8_t slot);
LightResult SetMusicVolume(std::uint8_t slot, std::uint8_t volume);

LightResult TurnOnRGBLights(std::uint8_t slot, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
LightResult TurnOnGreenLight(std::uint8_t slot);
LightResult TurnOnRedLight(std::uint8_t slot);
LightResult TurnOnMagentaLight(std::uint8_t slot);
LightResult TurnOnYellowLight(std::uint8_t slot);
LightResult TurnOnBlueLight(std::uint8_t slot);
LightResult TurnOnCyanLight(std::uint8_t slot);
LightResult TurnOnWhiteLight(std::uint8_t slot);
LightResult TurnOnOrangeLight(std::uint8_t slot);
LightResult TurnOffLight(std::uint8_t slot);

// ---- Name-display text (type 17)

// Font and size names of the nameplate settings.
inline constexpr std::string_view FONT_CALIBRI = "Calibri";
inline constexpr std::string_view FONT_TIMES_NEW_ROMAN = "Times New Roman";
inline constexpr std::string_view FONT_CENTURY_GOTHIC = "Century Gothic";
inline constexpr std::string_view FONT_SIZE_18PT = "18Pt";
inline constexpr std::string_view FONT_SIZE_20PT = "20Pt";

// The built-in font (1-19) for a font name and size; exact, case-sensitive comparisons, and font
// 6 for any name or size not known.
int GetFontTypeFromFontDetails(std::string_view fontName, std::string_view fontSize);
// Draws one line of UTF-8 text with pixel commands in a built-in font: clears the display, sets
// the font's start offset, fits, shortens and centres the text and draws it column by column.
// Holds the name-display operation lock throughout. kLightNoDevice / kLightBadArgument as the
// name-display commands give them, then kLightBadArgument for a font type outside 1-19 or an
// absent or empty text; nothing is sent unless every check passes. Every step is sent even after a
// failed one; the first failed send of the clear, the offset or a pixel command is the answer.
LightResult DisplayTextOnNameDisplayUsingPixelControlNameAdjust(std::uint8_t slot,
                                                                std::optional<std::string_view> text,
                                                                int fontType);
// One plain text command: the first 62 characters, each beyond "~" sent as "?". Takes only the
// report lock.
LightResult DisplayStringOnNameDisplayDevice(std::uint8_t slot, std::string_view text);
// Clear, plain text, then start offset 0, without waits; the result of the last.
LightResult DisplayTextOnNameDisplay(std::uint8_t slot, std::string_view text);
