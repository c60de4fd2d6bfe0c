/*
 * Runs the helper program as a child process and exchanges one JSON object per line with it over
 * stdin and stdout. Users hold and release the helper: the first hold starts a process, and
 * releasing the last one closes its input and kills it if it lingers. Output is cut into bounded
 * lines, parsed and passed to each registered listener. When the current process fails to start,
 * ends or sends an overlong line, all holds are dropped and the listeners' ended callbacks are
 * told why. Each signal lambda checks that its process is still process_, so a process already
 * told to end is not taken for the current one.
 */
#include "ui/WebHelper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "core/PluginFolder.h"
#include "core/ProcessWide.h"
#include "core/WebHelperChannel.h"

namespace {

namespace wc = webchannel;

void Log(const std::string& line) { sharedDebugLog().WriteToLogFile("WebHelper: " + line); }

}  // namespace

// The line buffer is bounded by the channel's maximum line length; a longer line ends the helper
// in readOutput.
WebHelper::WebHelper(std::filesystem::path program) : program_(std::move(program)), lines_(wc::kMaxLine) {}

WebHelper::~WebHelper() {
    // Listeners go first, so none is called while the processes are torn down.
    listeners_.clear();
    // Every helper still running (the current one and any told to end) gets the end of its input,
    // which lets it close its pages and profiles in order; one that does not end within the bound,
    // shared by all, is killed.
    const QDeadlineTimer deadline(kEndBoundMs);
    for (QProcess* process : findChildren<QProcess*>()) {
        // Disconnecting keeps the finished and error lambdas from calling onEnded during
        // destruction; the explicit delete below takes the place of their deleteLater.
        process->disconnect(this);
        process->closeWriteChannel();
        // Each process waits only for what is left of the shared bound, clamped at zero. If the
        // first takes all but 500 ms of the bound, the second gets 500 ms; once the bound is
        // spent, a process that has not ended is killed at once.
        if (!process->waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            process->kill();
            // After a kill, one more full bound is allowed for the exit.
            process->waitForFinished(kEndBoundMs);
        }
        delete process;
    }
}

std::shared_ptr<WebHelper> WebHelper::createShared() {
    return std::make_shared<WebHelper>(privatePluginFolder() / "signalcast-web");
}

void WebHelper::setListener(const std::string& user, Listener listener) {
    // A second setListener for the same user replaces the first.
    listeners_[user] = std::move(listener);
}

void WebHelper::removeListener(const std::string& user) { listeners_.erase(user); }

void WebHelper::hold(const std::string& user) {
    // Holds form a set, so a user who holds twice is freed by a single release.
    holders_.insert(user);
    if (!process_) start();
}

void WebHelper::release(const std::string& user) {
    holders_.erase(user);
    // Even a release by a user who holds nothing stops the helper when no holds remain.
    if (holders_.empty()) stop();
}

bool WebHelper::isRunning() const { return process_ != nullptr; }

// Gives 0 when no process runs; QProcess also gives 0 before its process has started.
qint64 WebHelper::processId() const { return process_ ? process_->processId() : 0; }

void WebHelper::send(const nlohmann::json& message) {
    // With no process the message is dropped silently.
    if (!process_) return;
    // The dump is compact and keeps non-ASCII text as is; invalid UTF-8 is replaced instead of
    // throwing. The newline ends the message for the helper.
    std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    // Written as the helper reads it: the process object buffers until then.
    process_->write(line.data(), static_cast<qint64>(line.size()));
}

void WebHelper::start() {
    ++runNumber_;
    // Emptied so that no partial line left by an earlier process joins this one's output.
    lines_.reset();
    auto* process = new QProcess(this);
    process_ = process;
    // Its complaints reach our stderr; its stdout is the channel.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output of a process that is no longer process_ is left unread.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == process_) readOutput();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only FailedToStart is handled here; a process that started and then crashed or exited is
        // handled by finished.
        if (process != process_ || error != QProcess::FailedToStart) return;
        Log("the helper could not be started: " + process->errorString().toStdString());
        process_ = nullptr;
        process->deleteLater();
        onEnded("the web page helper could not be started");
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        // Every finished process is scheduled for deletion, including one already told to stop;
        // only the current one counts as an unexpected end.
        process->deleteLater();
        if (process != process_) return;
        Log("the helper ended unexpectedly (" +
            std::string(status == QProcess::CrashExit ? "crashed" : "exit code " + std::to_string(code)) +
            ")");
        process_ = nullptr;
        onEnded("the web page helper ended unexpectedly");
    });
    // The helper gets this program's pid after --parent.
    process->start(QString::fromStdString(program_.string()),
                   {QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid())});
}

void WebHelper::stop() {
    QProcess* process = process_;
    if (!process) return;
    // Cleared first, so the finished signal that follows the close is not taken for an unexpected
    // end.
    process_ = nullptr;
    process->closeWriteChannel();
    // A helper that does not take its end of input goes by force.
    QTimer::singleShot(kEndBoundMs, process, [process] { process->kill(); });
}

void WebHelper::readOutput() {
    const QByteArray bytes = process_->readAllStandardOutput();
    // When append refuses input because it would make a line longer than the bound, the process is
    // killed and dropped at once. Its later finished signal is then ignored, since it is no longer
    // process_.
    if (!lines_.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        Log("the helper sent a line longer than " + std::to_string(wc::kMaxLine) + " bytes; it is ended");
        QProcess* process = process_;
        process_ = nullptr;
        process->kill();
        onEnded("the web page helper sent a message that is too long");
        return;
    }
    while (auto line = lines_.next()) {
        // Lines that are not JSON objects are logged by length only, never by content.
        const nlohmann::json message = ParseBoundedJson(*line);
        if (message.is_discarded() || !message.is_object()) {
            Log("a message that is not a JSON object was ignored (length " + std::to_string(line->size()) +
                ")");
            continue;
        }
        const auto op = message.find(wc::kOp);
        // Debug log lines from the helper go to the log and are not passed to listeners.
        if (op != message.end() && op->is_string() && *op == wc::kDebugLog) {
            const auto text = message.find("line");
            if (text != message.end() && text->is_string())
                sharedDebugLog().WriteToLogFile(text->get<std::string>());
            continue;
        }
        // A listener may remove itself or another while it is told.
        const auto listeners = listeners_;
        for (const auto& [user, listener] : listeners)
            if (listener.message && listeners_.count(user)) listener.message(message);
        // A listener may have released the last hold, which stops the helper; the remaining lines
        // are then dropped.
        if (!process_) return;
    }
}

void WebHelper::onEnded(const std::string& why) {
    // The holds go with the process they held, so the next hold starts a new one.
    holders_.clear();
    const auto listeners = listeners_;
    for (const auto& [user, listener] : listeners)
        if (listener.ended && listeners_.count(user)) listener.ended(why);
}

WebHelper& sharedWebHelper() { return ProcessWide<WebHelper>::get(); }
