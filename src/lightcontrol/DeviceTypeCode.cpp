#include "lightcontrol/DeviceTypeCode.h"

namespace {

// Each vendor and product pair stands once in the table; matching could not tell rows apart
// otherwise. This also catches placeholder vendor IDs set to a value that collides.
constexpr bool pairsAreUnique() {
    for (std::size_t i = 0; i < kDeviceTypeTable.size(); ++i) {
        for (std::size_t j = i + 1; j < kDeviceTypeTable.size(); ++j) {
            if (kDeviceTypeTable[i].vendorId == kDeviceTypeTable[j].vendorId &&
                kDeviceTypeTable[i].productId == kDeviceTypeTable[j].productId) {
                return false;
            }
        }
    }
    return true;
}
static_assert(pairsAreUnique(), "two rows of the match table share a vendor and product ID");

}  // namespace

std::optional<DeviceTypeCode> DeviceTypeForIds(std::uint32_t vendorId, std::uint32_t productId) {
    for (const DeviceTypeRow& row : kDeviceTypeTable) {
        if (row.vendorId == vendorId && row.productId == productId) return row.type;
    }
    return std::nullopt;
}

DeviceTypeCode RetypeByUniqueId(DeviceTypeCode type, std::uint32_t uniqueId) {
    if (uniqueId <= kRetypeUniqueIdThreshold) return type;
    switch (type) {
        case 13:
            return 22;
        case 15:
            return 23;
        case 16:
            return 24;
        default:
            return type;
    }
}

bool IsPlaceholderVendorId(std::uint32_t vendorId) {
    return (kMakerVendorIdIsPlaceholder && vendorId == kMakerVendorId) ||
           (kEditionMakerVendorIdIsPlaceholder && vendorId == kEditionMakerVendorId) ||
           (kEarlyModelsVendorIdIsPlaceholder && vendorId == kEarlyModelsVendorId);
}
