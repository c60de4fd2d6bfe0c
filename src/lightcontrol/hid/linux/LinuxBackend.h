#pragma once
#include <memory>

#include "core/MainLoop.h"
#include "lightcontrol/hid/HidManager.h"

namespace hid {

// The production backend: managers over libudev and the kernel's hidraw nodes. The loop must
// outlive every manager and device made here.
class LinuxBackend final : public Backend {
public:
    explicit LinuxBackend(MainLoop& loop) : loop_(loop) {}
    // Null when no udev context can be made.
    std::unique_ptr<Manager> createManager() override;

private:
    MainLoop& loop_;
};

}  // namespace hid
