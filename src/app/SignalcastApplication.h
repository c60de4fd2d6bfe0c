#pragma once
#include "app/KelsaAppDelegate.h"

class OrventConnectMainUi;

// The application delegate's hooks over the main window controller.
KelsaAppHooks ControllerHooks(OrventConnectMainUi& ui);

// Runs the application in the existing QApplication: the single-instance hand-over, the platform,
// the settings, the main window and its controller, and the delegate; answers the exit status.
// Everything it builds is taken down before it returns, so nothing runs during static destruction.
int RunSignalcast();
