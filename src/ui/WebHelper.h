#pragma once
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/LineSplitter.h"

class QProcess;

// The program's side of its web helper (signalcast-web), which hosts every web page in a process
// of its own. The helper runs while some user of it holds it: it is started on the first hold and
// ended (end of its stdin, then a kill after a bound) once the last user let go. Messages are JSON
// lines over its stdin/stdout (core/WebHelperChannel.h); the helper's lines are bounded and parsed
// with the bounded JSON reader. A helper that ends or fails to start while held is reported to
// every user. Nothing here waits on the helper, except its end when the program quits (bounded).
// Main thread only.
class WebHelper final : public QObject {
    Q_OBJECT
public:
    static constexpr int kEndBoundMs = 1000;  // from the end of its input to a kill

    // A user's handlers: every message of the helper, and the helper's unexpected end with why.
    struct Listener {
        std::function<void(const nlohmann::json& message)> message;
        std::function<void(const std::string& why)> ended;
    };

    explicit WebHelper(std::filesystem::path program);
    ~WebHelper() override;

    // <private plug-in folder>/signalcast-web.
    static std::shared_ptr<WebHelper> createShared();

    void setListener(const std::string& user, Listener listener);
    void removeListener(const std::string& user);
    // `user` needs the helper: it starts now when it is not running.
    void hold(const std::string& user);
    // `user` needs it no more; the helper ends once nobody holds it.
    void release(const std::string& user);
    // Sends to the running helper; nothing when it is not running.
    void send(const nlohmann::json& message);

    bool isRunning() const;
    // The helper's process id while it runs, else 0.
    qint64 processId() const;
    // Counts the helper's starts: a page loaded in an earlier run is gone.
    int runNumber() const { return runNumber_; }

private:
    void start();
    void stop();
    void readOutput();
    void onEnded(const std::string& why);

    const std::filesystem::path program_;
    QPointer<QProcess> process_;
    LineSplitter lines_;
    std::set<std::string> holders_;
    std::map<std::string, Listener> listeners_;
    int runNumber_ = 0;
};

WebHelper& sharedWebHelper();
