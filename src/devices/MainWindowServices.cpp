/*
 * Gives MainWindowServices its default model names and per-slot locks, and holds the type-to-name
 * switch.
 */
#include "devices/MainWindowServices.h"

#include "core/SharedLocks.h"

std::string MainWindowServices::GetDeviceNameFromDeviceType(DeviceTypeCode type) const {
    return DeviceNameForType(type);
}

std::mutex* MainWindowServices::deviceSyncLock(int slot) {
    // Only slots 0 to kMaxLightSlots-1 index mutexDeviceSync. A slot such as -1 or kMaxLightSlots
    // gives null instead of reading past the array.
    if (slot < 0 || slot >= kMaxLightSlots) return nullptr;
    return &mutexDeviceSync[slot];
}

// Several types share one name: 1, 2, 3, 15 and 23 all give "Veduzuzazo Zevozaze". Types 10-12,
// 18-20 and unknown codes fall to the empty default.
std::string DeviceNameForType(DeviceTypeCode type) {
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 15:
        case 23:
            return "Veduzuzazo Zevozaze";
        case 4:
        case 16:
        case 24:
            return "Rozudevure Viza";
        case 5:
            return "Vindra 110";
        case 6:
        case 14:
            return "Didezodora Rirezara";
        case 7:
        case 13:
        case 22:
            return "Divarovizo Davi";
        case 8:
            return "Vindra 120";
        case 9:
            return "Vindra";
        case 17:
            return "Orvent Nameplate";
        case 21:
            return "Signalcast";
        default:
            return {};
    }
}
