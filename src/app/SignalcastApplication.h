#pragma once
#include <functional>

#include "app/KelsaAppDelegate.h"

class MainWindow;
class AppPlatform;

// Builds the hooks the application delegate calls, from the running platform and the main window.
using HooksFactory = std::function<KelsaAppHooks(AppPlatform&, MainWindow&)>;

// The hooks that exist before the main window controller is composed in: the reopen brings the
// main window to the front and the quit releases the HID devices.
KelsaAppHooks BasicHooks(AppPlatform& platform, MainWindow& window);

// Runs the application in the existing QApplication: the single-instance hand-over, the platform,
// the main window and the delegate; answers the exit status.
int RunSignalcast(const HooksFactory& makeHooks = BasicHooks);
