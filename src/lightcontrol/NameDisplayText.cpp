// Text on the name display: the pixel-rendered path (our own fonts, laid out by
// NameDisplayLayout) and the plain text command that the display draws itself.
#include <chrono>

#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/LightReports.h"
#include "lightcontrol/NameDisplayLayout.h"
#include "lightcontrol/fonts/LcdFonts.h"

namespace {

// The display needs time to finish a clear and an offset change before pixels arrive, and a
// moment after every pixel command.
constexpr Clock::Duration kNameDisplaySettlePause = std::chrono::milliseconds(100);
constexpr Clock::Duration kPixelCommandPause = std::chrono::milliseconds(1);

constexpr int kDefaultFontType = 6;

}  // namespace

int GetFontTypeFromFontDetails(std::string_view fontName, std::string_view fontSize) {
    struct Face {
        std::string_view name;
        int font18;
        int font20;
    };
    static constexpr Face kFaces[] = {
        {FONT_CALIBRI, 6, 7},
        {FONT_TIMES_NEW_ROMAN, 15, 16},
        {FONT_CENTURY_GOTHIC, 18, 19},
    };
    for (const Face& face : kFaces) {
        if (fontName != face.name) continue;
        if (fontSize == FONT_SIZE_18PT) return face.font18;
        if (fontSize == FONT_SIZE_20PT) return face.font20;
        return kDefaultFontType;
    }
    return kDefaultFontType;
}

LightResult DisplayTextOnNameDisplayUsingPixelControlNameAdjust(std::uint8_t slot,
                                                                std::optional<std::string_view> text,
                                                                int fontType) {
    const NameDisplayOperationLock operation;
    if (!operation.acquired()) return kLightNoDevice;  // the lights were released meanwhile

    if (const LightResult r = CheckNameDisplaySlot(slot); r != kLightSuccess) return r;
    if (!LcdFonts::isFontType(fontType) || !text || text->empty()) return kLightBadArgument;

    const LcdFonts font(fontType);
    const NameDisplayLayout layout = layoutNameDisplayText(font, *text);
    Clock& clock = sharedLightControlLibrary()->clock();

    // Every step is sent even after one failed; the first failure is the answer.
    LightResult result = kLightSuccess;
    const auto note = [&](LightResult r) {
        if (result == kLightSuccess) result = r;
    };
    note(ClearTextOnNameDisplay(slot));
    clock.sleepFor(kNameDisplaySettlePause);
    note(SetTextStartOffsetOnNameDisplay(slot, font.textStartOffset()));
    clock.sleepFor(kNameDisplaySettlePause);

    for (const NameDisplayPixelCommand& command : layout.commands) {
        note(SendKelsaNameDisplayControlCommand(slot, nameDisplayPixelReport(command)));
        clock.sleepFor(kPixelCommandPause);
    }
    return result;
}

LightResult DisplayStringOnNameDisplayDevice(std::uint8_t slot, std::string_view text) {
    if (const LightResult r = CheckNameDisplaySlot(slot); r != kLightSuccess) return r;
    // One byte per character, so the report's 62-byte limit is a 62-character limit.
    return SendKelsaNameDisplayControlCommand(slot, BuildNameDisplayTextReport(nameDisplayCharacters(text)));
}

LightResult DisplayTextOnNameDisplay(std::uint8_t slot, std::string_view text) {
    (void)ClearTextOnNameDisplay(slot);
    (void)DisplayStringOnNameDisplayDevice(slot, text);
    return SetTextStartOffsetOnNameDisplay(slot, 0);
}
