#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/DisplayCheck.h"
#include "app/SignalcastApplication.h"

int main(int argc, char** argv) {
    if (const auto missing = MissingDisplayMessage()) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return 1;
    }
    // The web engine refuses to start its sandbox for root and would end the whole program when a
    // page loads; as root (containers, test machines) pages run unsandboxed, and we say so.
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        std::fputs("signalcast: running as root: web pages run without the web engine's sandbox\n", stderr);
    }
    // Web pages (sign-in, release notes, the hosted chat page) share GL contexts with the widgets;
    // Qt needs this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Signalcast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Signalcast"));
    // Closing the main window leaves the application running with its lights.
    QApplication::setQuitOnLastWindowClosed(false);
    return RunSignalcast();
}
