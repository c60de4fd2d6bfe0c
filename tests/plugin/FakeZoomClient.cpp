/*
 * Runs a helper program as a child process and tracks its state by reading its standard output
 * line by line: "ready" once it owns its bus name, "sent" after each notification it posts, and
 * "RECV " followed by each notification it receives. Commands go to its stdin as a name, an
 * optional tab and content, and a newline. Each waiting call pumps the event loop through
 * PumpUntil while parsing the output.
 */
#include "FakeZoomClient.h"

#include "QtTestApplication.h"

FakeZoomClient::FakeZoomClient(const QString& busName) {
    process_.setProgram(QStringLiteral(FAKE_ZOOM_CLIENT));
    process_.setArguments({QStringLiteral("--name"), busName});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    // If the process never starts, ready_ stays false.
    if (!process_.waitForStarted(kPatienceMs)) return;
    // The wait ends early if the child exits; the client counts as ready only if the "ready" line
    // was seen.
    ready_ = PumpUntil([this] {
                 readOutput();
                 return ready_ || process_.state() == QProcess::NotRunning;
             }) &&
             ready_;
}

FakeZoomClient::~FakeZoomClient() { stop(); }

void FakeZoomClient::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // Closing stdin lets the child end on its own; it is killed only if it is still running after
    // 3 s.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void FakeZoomClient::readOutput() {
    buffer_ += process_.readAllStandardOutput();
    // A partial line stays in buffer_ until its newline arrives.
    for (qsizetype eol; (eol = buffer_.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(buffer_.left(eol));
        buffer_.remove(0, eol + 1);
        if (line == QLatin1String("ready"))
            ready_ = true;
        else if (line == QLatin1String("sent"))
            ++sent_;
        else if (line.startsWith(QLatin1String("RECV ")))
            received_.push_back(line.mid(5));
    }
}

bool FakeZoomClient::send(const QString& name, const std::optional<QString>& content) {
    // The wait ends when sent_ passes the count before this write, so the next "sent" line
    // acknowledges this send.
    const int before = sent_;
    QByteArray line = name.toUtf8();
    if (content) line += '\t' + content->toUtf8();
    line += '\n';
    process_.write(line);
    return PumpUntil([&] {
        readOutput();
        return sent_ > before;
    });
}

const std::vector<QString>& FakeZoomClient::received() {
    readOutput();
    return received_;
}

bool FakeZoomClient::waitForReceived(std::size_t count) {
    return PumpUntil([&] {
        readOutput();
        return received_.size() >= count;
    });
}
