/*
 * Checks the byte-exact encoders for light and name display reports, the decoder that rebuilds a
 * light's state from recorded output reports, and the generated udev rule. Encoder results are
 * compared as byte vectors or strings through two small helpers. The decoder is fed recorded
 * reports, including a failed one. The rule test compares the checked-in file with
 * GenerateUdevRules and then checks each rule line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lightcontrol/LightReports.h"
#include "lightcontrol/UdevRules.h"
#include "lightcontrol/hid/sim/LightShow.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies any fixed-size report array into a vector, so it can be compared with a brace-listed byte
// literal.
template <class Array>
Bytes bytesOf(const Array& a) {
    return Bytes(a.begin(), a.end());
}

std::string textOf(const NameDisplayReport& r) { return std::string(r.begin(), r.end()); }

TEST(LightReports, BinaryReportsAreByteExact) {
    // The second and third inputs trade places in the report: 0 and 128 come out as 80 00.
    EXPECT_EQ(bytesOf(BuildLightReport8({255, 0, 128, 0x04, 0x15, 0x83})),
              (Bytes{0xFF, 0x80, 0x00, 0x04, 0x15, 0x83, 0xFF, 0x22}));
    // Sent after report ID 5: 05 00 00 00 00 00 00 00 01 03 02 01 00 00 00 00.
    EXPECT_EQ(bytesOf(BuildHeadsetReportBody({1, 2, 3, 0x01, 0, 0})),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x02, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(BuildLegacyCodeReport8(0xDF)), (Bytes{0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x02, 0xDF}));
    Bytes type2(64, 0);
    type2[0] = 0xD8;
    EXPECT_EQ(bytesOf(BuildLegacyCodeReport64(0xD8)), type2);
}

TEST(LightReports, NameDisplayCommandsTravelAsText) {
    EXPECT_EQ(textOf(BuildNameDisplayLightControlReport(0x04)), "0804" + std::string(60, '0'));
    // The colour bytes are written in reverse order: 10, 20, 30 become "302010".
    EXPECT_EQ(textOf(BuildNameDisplayColourReport(0x10, 0x20, 0x30)), "01302010" + std::string(56, '0'));
    EXPECT_EQ(textOf(BuildNameDisplayClearReport()), "02" + std::string(62, '0'));
    EXPECT_EQ(textOf(BuildNameDisplayOffsetReport(0x1b)), "041b" + std::string(60, '0'));
    // The short forms end in zero bytes, not "0" characters.
    EXPECT_EQ(textOf(BuildNameDisplayUniqueIdRequest()), "06" + std::string(62, '\0'));
    // Each number becomes two hex characters: column 37 is "25".
    EXPECT_EQ(textOf(BuildNameDisplayPixelReport(2, 0, 37, 0x20)), "0702002520" + std::string(54, '\0'));

    const std::string long70(70, 'x');
    // The "00" prefix plus at most 62 text characters fills the 64-byte report.
    EXPECT_EQ(textOf(BuildNameDisplayTextReport(long70)), "00" + std::string(62, 'x'));
    EXPECT_EQ(textOf(BuildNameDisplayTextReport("Ann")), "00Ann" + std::string(59, '\0'));
    // Not ASCII as a whole: as many zero bytes as characters, i.e. an empty text.
    EXPECT_EQ(textOf(BuildNameDisplayTextReport("Zo\xc3\xab")), "00" + std::string(62, '\0'));
}

TEST(LightShowDecoder, ReplaysAcceptedReportsOnly) {
    using hid::sim::RecordedReport;
    // Builds an output report for light "l", which succeeded and has report ID 0 unless told
    // otherwise.
    const auto out = [](Bytes b, hid::Result r = hid::kSuccess, std::uint8_t id = 0) {
        return RecordedReport{"l", hid::ReportType::Output, id, std::move(b), r, {}};
    };
    const auto show = hid::sim::DecodeLightShow({
        out(bytesOf(BuildLightReport8({255, 10, 20, 0x04 | 0x20, 0x10 | 0x20 | 5, 0x80 | 7}))),
        out(bytesOf(BuildLightReport8({0, 0, 0, 0x01, 0, 0})), hid::errnoResult(5)),
    });
    EXPECT_EQ(show.red, 255);
    EXPECT_EQ(show.green, 10);
    EXPECT_EQ(show.blue, 20);
    EXPECT_TRUE(show.on);
    EXPECT_TRUE(show.flashing);
    EXPECT_EQ(show.flashSpeed, 3);
    EXPECT_EQ(show.tune, 5);
    EXPECT_TRUE(show.playing);
    EXPECT_TRUE(show.repeating);
    EXPECT_EQ(show.volume, 7);
    EXPECT_TRUE(show.muted);

    // The clear after the first pixel erases it, so pixel (0, 0) stays dark.
    const auto plate = hid::sim::DecodeLightShow({
        out(bytesOf(BuildNameDisplayPixelReport(1, 0, 0, 0x01))), out(bytesOf(BuildNameDisplayClearReport())),
        out(bytesOf(BuildNameDisplayPixelReport(2, 3, 37, 0x81))),
        out(bytesOf(BuildNameDisplayPixelReport(3, 0, 61, 0x01))),  // past bank 3's last column
    });
    EXPECT_FALSE(plate.framebuffer.pixel(0, 0));
    EXPECT_TRUE(plate.framebuffer.pixel(98, 24));
    EXPECT_TRUE(plate.framebuffer.pixel(98, 31));
    EXPECT_FALSE(plate.framebuffer.pixel(98, 25));
    EXPECT_EQ(plate.clears, 1);
    EXPECT_EQ(plate.unknownCommands, std::vector<std::string>{"07 03 00 3d 01"});
}

TEST(UdevRule, CheckedInRuleIsGeneratedFromTheMatchTable) {
    // Binary mode keeps line endings as they are, so the comparison is byte for byte.
    std::ifstream in(SIGNALCAST_UDEV_RULE_FILE, std::ios::binary);
    ASSERT_TRUE(in) << SIGNALCAST_UDEV_RULE_FILE;
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), GenerateUdevRules()) << "regenerate it: cmake --build build --target udev-rule";

    std::istringstream lines(GenerateUdevRules());
    std::string line;
    int rules = 0;
    while (std::getline(lines, line)) {
        // No line may set MODE, including comment lines; access comes from the uaccess tag
        // instead.
        EXPECT_EQ(line.find("MODE"), std::string::npos) << line;
        if (line.empty() || line[0] == '#') continue;
        ++rules;
        EXPECT_NE(line.find("KERNEL==\"hidraw*\""), std::string::npos) << line;
        EXPECT_NE(line.find("TAG+=\"uaccess\""), std::string::npos) << line;
    }
    EXPECT_GE(rules, 4);  // the rows with fixed vendor IDs are always active
}

}  // namespace
