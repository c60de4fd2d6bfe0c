/*
 * Defines the shared locks, one device mutex per light slot.
 */
#include "core/SharedLocks.h"

std::mutex mutexSaveSettings;
std::mutex mutexWriteToLogFile;
std::mutex mutexDeviceSync[kMaxLightSlots];
