#pragma once
#include <memory>

class AlertPopup;
class LightControlLibrary;
class QtMainLoop;

// The production platform, installed process-wide for the life of this object: the Qt main
// loop, the windowed alerts and the light control library over the Linux HID backend. Make it on
// the main thread once the QApplication exists. Going away, it releases the lights and takes its
// pieces out again, so nothing of them is left for static destruction.
class AppPlatform {
public:
    AppPlatform();
    ~AppPlatform();
    AppPlatform(const AppPlatform&) = delete;
    AppPlatform& operator=(const AppPlatform&) = delete;

    QtMainLoop& mainLoop() const { return *mainLoop_; }
    AlertPopup& alerts() const { return *alerts_; }
    LightControlLibrary& lights() const { return *lights_; }

private:
    std::shared_ptr<QtMainLoop> mainLoop_;
    std::shared_ptr<AlertPopup> alerts_;
    std::shared_ptr<LightControlLibrary> lights_;
};
