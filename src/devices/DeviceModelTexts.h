#pragma once
#include <optional>
#include <string>

#include "lightcontrol/DeviceTypeCode.h"

// The Devices window's model and product ID lines for a light type.
struct DeviceModelTexts {
    std::string deviceName;  // "Device: ..."
    std::string productId;   // "Product ID: ..."
};

// Nothing for a type without a row (10, 11, 12 and unknown types): the window keeps what it showed.
std::optional<DeviceModelTexts> ModelTextsForDeviceType(DeviceTypeCode type);
