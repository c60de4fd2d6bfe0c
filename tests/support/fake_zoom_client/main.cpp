// A stand-in for the Zoom client on the session bus, for the bridge tests.
//
//   fake_zoom_client --name <bus name> [--record <file>] [anything else]
//
// Started without --name but with FAKE_ZOOM_RECORD set in the environment (as a launched
// client), it writes its argument vector to that file and ends.
//
// Owns the bus name, then prints "ready". Every notification it receives (from any sender) is
// printed as "RECV <name>\t<key>=<value>..." (newlines escaped). Every stdin line "<name>\t<content>"
// is posted with that content; a line "<name>" posts an empty user information. With --record,
// its argument vector is written to the file, one argument per line, at start.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <string>

#include "DistributedNotificationCenter.h"

namespace {

QString escaped(QString s) {
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return s;
}

class Receiver final : public QObject {
    Q_OBJECT
public slots:
    void deliver(const QString& name, const QVariantMap& userInfo) {
        QString line = QStringLiteral("RECV ") + name;
        for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it)
            line += QLatin1Char('\t') + it.key() + QLatin1Char('=') + escaped(it.value().toString());
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString name, record;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--name")) name = args[i + 1];
        if (args[i] == QLatin1String("--record")) record = args[i + 1];
    }
    const QString launched = qEnvironmentVariable("FAKE_ZOOM_RECORD");
    if (name.isEmpty() && !launched.isEmpty()) record = launched;
    if (!record.isEmpty()) {
        QFile file(record);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&file);
            for (const QString& a : args) out << a << '\n';
        }
    }
    if (name.isEmpty() && !launched.isEmpty()) return 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 2;
    if (!name.isEmpty() && !bus.registerService(name)) return 3;

    Receiver receiver;
    bus.connect(QString(), QString::fromLatin1(vantle_wire::kObjectPath),
                QString::fromLatin1(vantle_wire::kInterface), QString::fromLatin1(vantle_wire::kSignal),
                &receiver, SLOT(deliver(QString, QVariantMap)));
    vantle_wire::DistributedNotificationCenter center(bus);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const QString line = QString::fromStdString(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            QVariantMap userInfo;
            if (tab >= 0) userInfo.insert(QStringLiteral("content"), line.mid(tab + 1));
            center.post(tab >= 0 ? line.left(tab) : line, userInfo);
            // A round trip, so the signal is on the bus before the test hears "sent".
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
            std::fprintf(stdout, "sent\n");
            std::fflush(stdout);
        }
    });
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "main.moc"
