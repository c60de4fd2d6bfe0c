#include "app/SignalcastApplication.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "app/AppPlatform.h"
#include "app/LogindPowerMonitor.h"
#include "app/MainWindow.h"
#include "app/QtMainLoop.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "core/DebugLog.h"
#include "lightcontrol/LightControlLibrary.h"

KelsaAppHooks BasicHooks(AppPlatform& platform, MainWindow& window) {
    KelsaAppHooks hooks;
    hooks.HandleReopen = [&window] { window.bringToFront(); };
    hooks.ReleaseDevices = [&platform] { platform.lights().releaseDevices(); };
    return hooks;
}

int RunSignalcast(const HooksFactory& makeHooks) {
    KelsaAppDelegate* delegate = nullptr;
    SingleInstance instance;
    const SingleInstance::Role role = instance.claim([&delegate] {
        if (delegate) delegate->applicationShouldHandleReopen();
    });
    if (role == SingleInstance::Role::Alone) {
        // Said here, not in the debug log, which the launch starts afresh.
        std::fprintf(stderr, "signalcast: running without the single-instance check (%s)\n",
                     instance.problem().c_str());
    } else if (role == SingleInstance::Role::Secondary) {
        if (instance.handOver()) return 0;
        std::fputs("signalcast: Signalcast is already running but did not answer\n", stderr);
        return 1;
    }

    AppPlatform platform;
    MainWindow window;
    LogindPowerMonitor power;
    KelsaAppDelegate appDelegate(power, sharedDebugLog(), makeHooks(platform, window), std::cout);
    delegate = &appDelegate;

    TerminationSignals termination(platform.mainLoop(), [] { QCoreApplication::quit(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                     [&appDelegate] { appDelegate.applicationWillTerminate(); });

    window.show();
    QTimer::singleShot(0, qApp, [&appDelegate] { appDelegate.applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    delegate = nullptr;
    return status;
}
