#include "lightcontrol/hid/HidResult.h"

#include <cerrno>

namespace hid {

bool isDeviceGone(Result r) {
    return r == kDeviceGone || r == errnoResult(ENODEV) || r == errnoResult(ENOENT) ||
           r == errnoResult(ENXIO);
}

}  // namespace hid
