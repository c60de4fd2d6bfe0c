#pragma once
#include <cstdint>

namespace hid {

// Result of a HID transfer: 0 is success; anything else is a failure code. Codes made by the
// backends never equal the light library's own codes (0xE00002C0, 0xE00002C2).
using Result = std::uint32_t;

inline constexpr Result kSuccess = 0;
// The device has gone away (unplugged): retrying cannot help.
inline constexpr Result kDeviceGone = 0xE0010013;
// An error number from the operating system, kept recognisable.
inline constexpr Result errnoResult(int error) {
    return 0xE0020000u | (static_cast<Result>(error) & 0xFFFFu);
}
// True when the code says the device is no longer there.
bool isDeviceGone(Result r);
// True when the code says the device may not be opened (no access rule for this user).
bool isAccessDenied(Result r);
// True when trying the same transfer again cannot help: the device is gone or out of reach.
inline bool endsAttempts(Result r) { return isDeviceGone(r) || isAccessDenied(r); }

}  // namespace hid
