/*
 * kDeviceGone and the wrapped errors ENODEV, ENOENT and ENXIO mean gone; EACCES and EPERM mean
 * denied.
 */
#include "lightcontrol/hid/HidResult.h"

#include <cerrno>

namespace hid {

bool isDeviceGone(Result r) {
    return r == kDeviceGone || r == errnoResult(ENODEV) || r == errnoResult(ENOENT) ||
           r == errnoResult(ENXIO);
}

bool isAccessDenied(Result r) { return r == errnoResult(EACCES) || r == errnoResult(EPERM); }

}  // namespace hid
