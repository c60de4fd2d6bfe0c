#pragma once
#include <QObject>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/LineSplitter.h"

class CjabWebPage;
class QSocketNotifier;
class SignInWindows;

// The helper's end of the channel: reads the program's messages from stdin and answers on stdout,
// one JSON line each (see core/WebHelperChannel.h). It hosts the sign-in windows and the Cisco
// Jabber page. The end of stdin, or a line it cannot take, ends the helper.
class WebHelperServer final : public QObject {
    Q_OBJECT
public:
    WebHelperServer(int inFd, int outFd);
    ~WebHelperServer() override;

private:
    void readInput();
    void handle(const nlohmann::json& message);
    void handleCjab(const std::string& op, const nlohmann::json& message);
    void send(nlohmann::json message);
    void log(const std::string& line);
    void end();

    const int inFd_;
    const int outFd_;
    QSocketNotifier* notifier_;
    LineSplitter lines_;
    std::unique_ptr<SignInWindows> signIn_;
    CjabWebPage* cjab_ = nullptr;
};
