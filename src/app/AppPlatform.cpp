/*
 * Builds the production platform in dependency order: the main loop first, the alert popup over
 * it, then the light library over the Linux HID backend, a real clock and the loop. Teardown runs
 * in the reverse order.
 */
#include "app/AppPlatform.h"

#include "app/AlertPopup.h"
#include "app/QtMainLoop.h"
#include "core/Clock.h"
#include "core/ProcessWide.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/linux/LinuxBackend.h"

AppPlatform::AppPlatform()
    : mainLoop_(std::make_shared<QtMainLoop>()), alerts_(std::make_shared<AlertPopup>(*mainLoop_)) {
    ProcessWide<Alerts>::install(alerts_);
    lights_ = InstallLightControlPlatform(std::make_shared<hid::LinuxBackend>(*mainLoop_),
                                          std::make_shared<RealClock>(), mainLoop_);
}

// Devices are released while the library is still installed, and each process-wide install is
// cleared before the object it points at is dropped.
AppPlatform::~AppPlatform() {
    lights_->releaseDevices();
    InstallLightControlLibrary(nullptr);
    lights_.reset();
    ProcessWide<Alerts>::install(nullptr);
    alerts_.reset();
    mainLoop_.reset();
}
