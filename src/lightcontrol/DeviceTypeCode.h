#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "lightcontrol/LightControlConfig.h"

// The type of a light (0 = none yet). It decides which report a light is sent and which commands
// it takes; the values 18, 19 and 20 are never given.
using DeviceTypeCode = std::uint8_t;

// One row of the match table: a device with this vendor ID, product ID and primary usage is a
// light of this type.
struct DeviceTypeRow {
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::uint16_t primaryUsage;
    DeviceTypeCode type;
};

inline constexpr std::size_t kDeviceTypeRowCount = 22;

// The one table that matching, typing, the simulated lights and the udev rule are built from.
inline constexpr std::array<DeviceTypeRow, kDeviceTypeRowCount> kDeviceTypeTable{{
    {0x1130, 0x0001, 3, 1},
    {0x1130, 0x0002, 3, 1},
    {0x1130, 0x1E00, 1, 2},
    {kEarlyModelsVendorId, 0x2516, 1, 3},
    {kEarlyModelsVendorId, 0x2517, 1, 4},
    {kEarlyModelsVendorId, 0x2519, 1, 7},
    {kMakerVendorId, 0x0001, 1, 3},
    {kMakerVendorId, 0x0002, 1, 4},
    {kMakerVendorId, 0x0003, 1, 7},
    {kMakerVendorId, 0x0004, 5, 5},
    {kMakerVendorId, 0x0005, 5, 8},
    {kMakerVendorId, 0x0006, 1, 6},
    {kMakerVendorId, 0x0007, 1, 10},
    {kMakerVendorId, 0x0008, 1, 11},
    {kMakerVendorId, 0x0009, 1, 12},
    {kMakerVendorId, 0x000A, 1, 13},
    {kMakerVendorId, 0x000B, 1, 14},
    {kMakerVendorId, 0x000C, 1, 15},
    {kMakerVendorId, 0x000F, 1, 17},
    {kMakerVendorId, 0x0010, 1, 16},
    {0x0D8C, 0x0031, 5, 9},
    {kEditionMakerVendorId, 0xD005, 1, 21},
}};

// Lights of types 13, 15 and 16 whose unique ID is above this number are types 22, 23 and 24.
inline constexpr std::uint32_t kRetypeUniqueIdThreshold = 1781000000u;

// The type of a vendor and product pair, or nothing when no row names the pair.
std::optional<DeviceTypeCode> DeviceTypeForIds(std::uint32_t vendorId, std::uint32_t productId);
// The type after the unique-ID rule: 13, 15 and 16 become 22, 23 and 24 above the threshold.
DeviceTypeCode RetypeByUniqueId(DeviceTypeCode type, std::uint32_t uniqueId);
// True when a vendor ID of the table is still the build's placeholder (see CMake cache variables).
bool IsPlaceholderVendorId(std::uint32_t vendorId);

// Capability sets.
constexpr bool IsLegacyCodeLight(DeviceTypeCode t) { return t == 1 || t == 2; }
constexpr bool IsRgbLight(DeviceTypeCode t) {
    return t == 3 || t == 4 || t == 6 || t == 7 || (t >= 12 && t <= 16) || (t >= 21 && t <= 24);
}
constexpr bool IsHeadsetLight(DeviceTypeCode t) { return t == 5 || (t >= 8 && t <= 11); }
constexpr bool IsNameDisplay(DeviceTypeCode t) { return t == 17; }
constexpr bool IsSoundLight(DeviceTypeCode t) {
    return t == 4 || t == 6 || t == 7 || t == 13 || t == 14 || t == 16 || t == 21 || t == 22 || t == 24;
}
// Lights whose colour is composed from levels: the RGB lights, the headset lights, the name display.
constexpr bool IsColourRangeLight(DeviceTypeCode t) {
    return IsRgbLight(t) || IsHeadsetLight(t) || IsNameDisplay(t);
}
