#include <QApplication>
#include <cstdio>

#include "app/DisplayCheck.h"
#include "app/SignalcastApplication.h"

int main(int argc, char** argv) {
    if (const auto missing = MissingDisplayMessage()) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return 1;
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
