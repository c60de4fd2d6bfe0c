#include "lightcontrol/UdevRules.h"

#include <cstdio>

#include "lightcontrol/DeviceTypeCode.h"

std::string GenerateUdevRules() {
    std::string out =
        "# Signalcast: lets the signed-in user open the status lights' hidraw nodes.\n"
        "# Generated from the light match table by the udev-rule build target; do not edit.\n"
        "# Install: copy to /etc/udev/rules.d/, then run\n"
        "#   udevadm control --reload && udevadm trigger --subsystem-match=hidraw\n";
    for (const DeviceTypeRow& row : kDeviceTypeTable) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%sKERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", "
                      "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                      IsPlaceholderVendorId(row.vendorId) ? "# vendor ID not set in this build: " : "",
                      static_cast<unsigned>(row.vendorId), static_cast<unsigned>(row.productId));
        out += line;
    }
    return out;
}
