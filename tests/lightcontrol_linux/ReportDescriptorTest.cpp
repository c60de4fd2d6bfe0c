/*
 * Table tests for two parsers. primaryUsageOf walks a HID report descriptor and yields the usage
 * that is in effect when the first application collection opens. parseHidId reads the
 * colon-separated bus, vendor and product text of a hid device. Each row's label is streamed into
 * the failure message, so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lightcontrol/hid/linux/HidId.h"
#include "lightcontrol/hid/linux/ReportDescriptor.h"

namespace {

// One row: a label, the descriptor bytes, and the expected usage, or nullopt when no usage
// qualifies.
struct DescriptorCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint32_t> usage;
};

TEST(ReportDescriptor, PrimaryUsageIsTheUsageThatOpensTheFirstApplicationCollection) {
    // The rows cover item sizes, choosing the first usage, usages tied to earlier collections or
    // main items, and truncation at any point, which must give nullopt rather than a partial
    // result.
    const std::vector<DescriptorCase> cases = {
        {"vendor page, 2-byte usage page",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
          0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x02, 0x91, 0x02, 0xC0},
         1},
        {"consumer page headset", {0x05, 0x0C, 0x09, 0x05, 0xA1, 0x01, 0xC0}, 5},
        {"first of two usages", {0x05, 0x01, 0x09, 0x03, 0x09, 0x04, 0xA1, 0x01, 0xC0}, 3},
        {"4-byte usage carries its page", {0x0B, 0x03, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0xC0}, 3},
        {"long item skipped", {0xFE, 0x02, 0x10, 0x09, 0x07, 0x09, 0x01, 0xA1, 0x01, 0xC0}, 1},
        {"usage of an earlier physical collection is not taken",
         {0x09, 0x07, 0xA1, 0x00, 0xC0, 0x09, 0x02, 0xA1, 0x01, 0xC0},
         2},
        {"usage of a feature item is not taken",
         {0x09, 0x07, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0x09, 0x02, 0xA1, 0x01, 0xC0},
         2},
        {"only the first application collection counts",
         {0x09, 0x01, 0xA1, 0x01, 0xC0, 0x09, 0x05, 0xA1, 0x01, 0xC0},
         1},
        {"usage only inside the collection", {0x05, 0x01, 0xA1, 0x01, 0x09, 0x02, 0xC0}, std::nullopt},
        {"no application collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x00, 0xC0}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"truncated short item", {0x06, 0x00}, std::nullopt},
        {"truncated before the collection", {0x09, 0x01, 0xA1}, std::nullopt},
        {"truncated long item", {0xFE, 0x05, 0x10, 0x01}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hid::primaryUsageOf(c.bytes), c.usage) << c.what;
    }
}

TEST(HidId, ParsesBusVendorAndProductAndRejectsMalformedValues) {
    // Every field is hex: 00001130 becomes vendor 0x1130 and 0003 becomes bus 3.
    EXPECT_EQ(hid::parseHidId("0003:00001130:00000001"), (hid::HidId{3, 0x1130, 0x0001}));
    EXPECT_EQ(hid::parseHidId("0005:0000D8C0:0000ABCD"), (hid::HidId{5, 0xD8C0, 0xABCD}));
    // Rejected inputs: empty text, too few or too many fields, an empty field, a non-hex digit, a
    // nine-digit field and a minus sign.
    for (const char* bad : {"", "0003:00001130", "0003::00000001", "0003:0000113G:00000001",
                            "0003:000011300:00000001", "0003:00001130:00000001:1", "0003:-1130:1"}) {
        EXPECT_EQ(hid::parseHidId(bad), std::nullopt) << bad;
    }
}

}  // namespace
