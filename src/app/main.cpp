/*
 * Starts the application: without a display it prints the reason and exits with 1 before any Qt
 * object exists; otherwise it sets the names and hands control to RunSignalcast.
 */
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Signalcast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Signalcast"));
    // Closing the main window leaves the application running with its lights.
    QApplication::setQuitOnLastWindowClosed(false);
    return RunSignalcast();
}
