/*
 * Serves the program from inside the helper process. JSON lines read from the input descriptor are
 * split with a length bound, parsed, and dispatched by their op member. Each event sent back is
 * written as one JSON line to the output descriptor. Sign-in messages go to the one SignInWindows
 * made at construction. Page messages create the page on the first load and delete it on drop. End
 * of input, a refused line or a failed write quits the application, which ends the helper.
 */
#include "webhelper/WebHelperServer.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

#include "core/BoundedJson.h"
#include "core/WebHelperChannel.h"
#include "webhelper/CjabWebPage.h"
#include "webhelper/SignInWindows.h"

namespace {

namespace wc = webchannel;

// A member that is a string, else empty (a member of the wrong type counts as absent).
std::string Text(const nlohmann::json& message, std::string_view name) {
    const auto it = message.find(name);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long Number(const nlohmann::json& message, std::string_view name) {
    const auto it = message.find(name);
    // Only integer numbers count: a missing, fractional or string id gives 0.
    return it != message.end() && it->is_number_integer() ? it->get<long>() : 0;
}

}  // namespace

WebHelperServer::WebHelperServer(int inFd, int outFd)
    : inFd_(inFd),
      outFd_(outFd),
      notifier_(new QSocketNotifier(inFd, QSocketNotifier::Read, this)),
      lines_(wc::kMaxLine) {
    // Each time input becomes readable, readInput does one read.
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    signIn_ = std::make_unique<SignInWindows>(
        [this](long id, std::optional<std::string> code, const std::string& failure) {
            // failure is always present and may be empty; code is added only when the sign-in
            // produced one.
            nlohmann::json done{{wc::kOp, wc::kSignInDone}, {"id", id}, {"failure", failure}};
            if (code) done["code"] = *code;
            send(std::move(done));
        },
        [this](const std::string& line) { log(line); });
}

WebHelperServer::~WebHelperServer() {
    // The pages go before the profiles they use.
    delete cjab_;
    signIn_.reset();
}

void WebHelperServer::readInput() {
    char buffer[65536];
    const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    // An interrupted or not-yet-ready read waits for the next notification.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // A read of zero bytes means the input has ended.
    if (n <= 0) {
        // The program closed the channel or is gone: nothing is needed any more.
        end();
        return;
    }
    // A false append from the splitter, built with wc::kMaxLine, ends the helper rather than
    // trying to resynchronise.
    if (!lines_.append(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        std::fputs("signalcast-web: a message longer than the channel takes; ending\n", stderr);
        end();
        return;
    }
    // Every complete line is handled in order; a line that is not a JSON object is skipped and the
    // rest go on.
    while (auto line = lines_.next()) {
        const nlohmann::json message = ParseBoundedJson(*line);
        if (message.is_discarded() || !message.is_object()) {
            std::fputs("signalcast-web: a message that is not a JSON object was ignored\n", stderr);
            continue;
        }
        handle(message);
    }
}

void WebHelperServer::handle(const nlohmann::json& message) {
    // Any op other than the three sign-in ones goes to handleCjab.
    const std::string op = Text(message, wc::kOp);
    if (op == wc::kSignInOpen) {
        // Missing members become 0 or empty strings, and the request is passed on as it is.
        signIn_->open(Number(message, "id"), Text(message, "folder"),
                      SignInRequest{Text(message, "authorizeUrl"), Text(message, "redirectUri"),
                                    Text(message, "state")});
    } else if (op == wc::kSignInClose) {
        signIn_->close(Number(message, "id"));
    } else if (op == wc::kSignInClear) {
        signIn_->clear(Text(message, "folder"));
    } else {
        handleCjab(op, message);
    }
}

void WebHelperServer::handleCjab(const std::string& op, const nlohmann::json& message) {
    if (op == wc::kCjabLoad) {
        // The page is made on the first load and then kept; its callbacks turn each page event
        // into a message to the program.
        if (!cjab_) {
            CjabWebPage::Callbacks callbacks;
            callbacks.log = [this](std::string_view line) {
                send({{wc::kOp, wc::kCjabLog}, {"line", std::string(line)}});
            };
            callbacks.refused = [this](const std::string& url) {
                send({{wc::kOp, wc::kCjabRefused}, {"url", url}});
            };
            callbacks.loaded = [this] { send({{wc::kOp, wc::kCjabLoaded}}); };
            callbacks.lost = [this] { send({{wc::kOp, wc::kCjabLost}}); };
            cjab_ = new CjabWebPage(this, std::move(callbacks));
        }
        // A repeated load keeps the first path, since loadPage ignores later calls.
        cjab_->loadPage(Text(message, "path"));
    } else if (op == wc::kCjabReload) {
        // A reload with no page is ignored.
        if (cjab_) cjab_->reloadPage();
    } else if (op == wc::kCjabEval) {
        const long id = Number(message, "id");
        if (!cjab_) {
            // Without a page, an eval is still answered with its id and ok false.
            send({{wc::kOp, wc::kCjabAnswer}, {"id", id}, {"ok", false}});
            return;
        }
        cjab_->evaluate(Text(message, "script"), [this, id](const QVariant& value) {
            // The value itself goes along as JSON text, for a caller that wants more than "ok".
            const QByteArray json =
                QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
            // The value is wrapped in a one-element array because a QJsonDocument holds only an
            // array or an object; a script answering 42 sends value "[42]".
            send({{wc::kOp, wc::kCjabAnswer},
                  {"id", id},
                  {"ok", CjabWebPage::answeredOk(value)},
                  {"value", json.toStdString()}});
        });
    } else if (op == wc::kCjabDrop) {
        // A later load makes a new page with fresh callbacks.
        delete cjab_;
        cjab_ = nullptr;
    } else {
        std::fputs("signalcast-web: a message of an unknown kind was ignored\n", stderr);
    }
}

void WebHelperServer::send(nlohmann::json message) {
    // Invalid UTF-8 from a page is replaced, never a reason to fail.
    std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    std::string_view rest = line;
    // Loops because write may take only part of the line.
    while (!rest.empty()) {
        const ssize_t n = ::write(outFd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nobody reads us any more.
            end();
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

void WebHelperServer::log(const std::string& line) { send({{wc::kOp, wc::kDebugLog}, {"line", line}}); }

void WebHelperServer::end() {
    // Disabling the notifier stops further reads while the event loop winds down.
    notifier_->setEnabled(false);
    QCoreApplication::quit();
}
