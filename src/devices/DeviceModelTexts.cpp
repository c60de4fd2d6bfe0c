/*
 * Maps a light type to the two labelled lines the Devices window shows, by a linear search of a
 * fixed table. A type without a row yields nothing.
 */
#include "devices/DeviceModelTexts.h"

#include <array>
#include <string_view>

namespace {
struct Row {
    DeviceTypeCode type;
    std::string_view model;
    std::string_view productId;
};

// Each type has at most one row, so row order does not matter. Different types may share texts: 15
// and 23 both give model "Veduzuzazo Zevozaze" and product ID "KELSAUSB40".
constexpr std::array<Row, 18> kRows{{
    {1, "Veduzuzazo Zevozaze", "KELSAUSB17"},
    {2, "Veduzuzazo Zevozaze", "KELSAUSB20"},
    {3, "Veduzuzazo Zevozaze", "KELSAUSB30"},
    {4, "Rozudevure Viza", "KELSAUSB30S"},
    {5, "Vindra Headset", "VINDRA110"},
    {6, "Didezodora Rirezara", "KLWIRELESS30"},
    {7, "Divarovizo Davi", "KLMINI30"},
    {8, "Vindra Headset", "VINDRA120"},
    {9, "Vindra Headset", "VINDRA110/120"},
    {13, "Divarovizo Davi", "KLMINI40"},
    {14, "Didezodora Rirezara", "KLWIRELESS40"},
    {15, "Veduzuzazo Zevozaze", "KELSAUSB40"},
    {16, "Rozudevure Viza", "KELSAUSB40S"},
    {17, "Orvent Nameplate", "KLNAMEPLT40"},
    {21, "Signalcast", "KELSAUSB40S"},
    {22, "Divarovizo Davi", "KLMINI40"},
    {23, "Veduzuzazo Zevozaze", "KELSAUSB40"},
    {24, "Rozudevure Viza", "KELSAUSB40S"},
}};
}  // namespace

std::optional<DeviceModelTexts> ModelTextsForDeviceType(DeviceTypeCode type) {
    for (const Row& row : kRows) {
        if (row.type == type) {
            // Example: type 17 gives "Device: Orvent Nameplate" and "Product ID: KLNAMEPLT40".
            return DeviceModelTexts{"Device: " + std::string(row.model),
                                    "Product ID: " + std::string(row.productId)};
        }
    }
    return std::nullopt;
}
