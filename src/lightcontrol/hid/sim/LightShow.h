#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lightcontrol/hid/sim/NameDisplayFramebuffer.h"
#include "lightcontrol/hid/sim/SimRecord.h"

namespace hid::sim {

// What a light shows after the reports it accepted, decoded back from their bytes.
struct LightShow {
    // Colour and light state (8-byte, headset and name-display light reports).
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool on = false;  // nothing received yet counts as dark
    bool dimmed = false;
    bool flashing = false;
    int flashSpeed = 0;  // 1-3 from the speed bits (0 none; raw bits otherwise in flashSpeedBits)
    std::uint8_t flashSpeedBits = 0;
    std::uint8_t lightControl = 0;
    // Music (8-byte light report).
    int tune = 0;
    bool playing = false;
    bool repeating = false;
    int volume = 0;
    bool muted = false;
    std::uint8_t music1 = 0;
    std::uint8_t music2 = 0;
    // Legacy code lights: the last colour code.
    std::optional<std::uint8_t> colourCode;
    // Name display.
    NameDisplayFramebuffer framebuffer;
    std::string text;                          // the last plain text command
    int textStartOffset = 0;                   // the last offset command
    int clears = 0;                            // clear commands seen
    int uniqueIdRequests = 0;                  // unique-ID requests seen
    std::vector<std::string> unknownCommands;  // name-display reports that decode to nothing

    int reportsAccepted = 0;
};

// Replays the successful output reports of one light, in order.
LightShow DecodeLightShow(const std::vector<RecordedReport>& reports);

// A name-display report as text: the command code and its parameter bytes in hexadecimal
// ("08 04", "01 30 20 10", "07 02 00 25 20"), "00 <text>" for plain text, for readable tests.
std::string DescribeNameDisplayReport(const std::vector<std::uint8_t>& bytes);

}  // namespace hid::sim
