// signalcast-web: the web helper of Signalcast. It hosts every web page of the program (the Teams
// sign-in window, the hidden Cisco Jabber page), so that the program itself maps no web engine and
// no GL driver, and a web crash ends this process only. It speaks with the program over its
// stdin/stdout and never outlives it.
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "webhelper/WebHelperServer.h"

int main(int argc, char** argv) {
    // The program names itself (--parent PID): when it is gone, so is the helper, also when it went
    // before the death signal was set.
    long parent = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--parent") == 0) parent = std::strtol(argv[i + 1], nullptr, 10);
    if (parent <= 0) {
        std::fputs("signalcast-web: started by Signalcast only (--parent PID)\n", stderr);
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != static_cast<pid_t>(parent)) return 0;
    // Our answers go to stdout only: nothing else may print there.
    const int channelOut = ::dup(STDOUT_FILENO);
    if (channelOut < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    // A vanished reader is a failed write, not a signal that ends us mid-message.
    std::signal(SIGPIPE, SIG_IGN);

    // The web engine refuses to start its sandbox for root and would end the helper when a page
    // loads; as root (containers, test machines) pages run unsandboxed, and we say so.
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        std::fputs("signalcast-web: running as root: web pages run without the web engine's sandbox\n",
                   stderr);
    }
    // Web pages share GL contexts with the widgets; Qt needs this before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Signalcast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Signalcast"));
    QApplication::setQuitOnLastWindowClosed(false);
    WebHelperServer server(STDIN_FILENO, channelOut);
    return app.exec();
}
