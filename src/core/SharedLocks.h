#pragma once
#include <mutex>

// The application's shared locks. They are plain objects with static storage, so they exist before
// any code can use them and are never destroyed while threads run.

// Held by every bulk save of settings, and by the settings file writer while it takes its snapshot.
extern std::mutex mutexSaveSettings;
// Held while one line is appended to the debug log.
extern std::mutex mutexWriteToLogFile;
// One per light slot, held while that light is updated.
inline constexpr int kMaxLightSlots = 5;
extern std::mutex mutexDeviceSync[kMaxLightSlots];
