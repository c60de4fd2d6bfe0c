/*
 * Hosts the page in the separate web helper, speaking to it in JSON messages keyed by an op field.
 * loadPage takes a hold on the helper and sends the load; a later reload asks the page to reload
 * when the same helper run is alive, and otherwise takes a new hold and loads again. Scripts are
 * numbered and their callbacks kept in answers_ until the helper's answer message arrives; a lost
 * page or the helper's end drops them all. evaluateAndWait runs a nested event loop until its
 * answer, its bound or a loss.
 */
#include "ui/CjabHelperPage.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "connections/cjab/CjabPageBridge.h"
#include "core/WebHelperChannel.h"
#include "ui/WebHelper.h"

namespace {

namespace wc = webchannel;
// The key under which this page registers its listener and takes its hold on the shared helper.
constexpr const char* kUser = "cjab";

}  // namespace

CjabHelperPage::CjabHelperPage(WebHelper& helper, QObject* parent, Callbacks callbacks)
    : QObject(parent), helper_(helper), callbacks_(std::move(callbacks)) {
    // The lambdas capture this; the destructor removes the listener first, so no message reaches a
    // destroyed page.
    helper_.setListener(kUser, {[this](const nlohmann::json& message) { onMessage(message); },
                                [this](const std::string& why) { onHelperEnded(why); }});
}

CjabHelperPage::~CjabHelperPage() {
    helper_.removeListener(kUser);
    // run_ 0 means no hold was taken or the helper has ended, so there is nothing to drop or
    // release.
    if (run_ == 0) return;
    helper_.send({{wc::kOp, wc::kCjabDrop}});
    helper_.release(kUser);
}

void CjabHelperPage::loadPage(const std::string& path) {
    if (loaded_) return;
    loaded_ = true;
    path_ = path;
    // The page's URL as the helper's page compares its navigations with it.
    pageUrlText_ = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
    reloadPage();
}

void CjabHelperPage::reloadPage() {
    if (!loaded_) return;
    // An unchanged run number shows the helper holding the page has not restarted; a new run needs
    // a new hold and a full load.
    if (run_ != 0 && run_ == helper_.runNumber() && helper_.isRunning()) {
        // Same helper, lost renderer: the page there loads again.
        helper_.send({{wc::kOp, wc::kCjabReload}});
        return;
    }
    helper_.hold(kUser);
    run_ = helper_.runNumber();
    helper_.send({{wc::kOp, wc::kCjabLoad}, {"path", path_}});
}

long CjabHelperPage::sendScript(const std::string& script) {
    if (run_ == 0 || !helper_.isRunning()) return 0;
    // Numbers start at 1, so 0 can signal that nothing was sent.
    const long id = ++nextScript_;
    // The script may carry the sign-in values: it crosses the private channel only.
    helper_.send({{wc::kOp, wc::kCjabEval}, {"id", id}, {"script", script}});
    return id;
}

void CjabHelperPage::evaluate(std::string script, std::function<void(bool ok)> done) {
    // A page that is gone never answers.
    if (const long id = sendScript(script)) answers_[id] = std::move(done);
}

// Gives false when nothing was sent, when the bound passes or when the page is lost; the script's
// entry is erased afterwards in every case.
bool CjabHelperPage::evaluateAndWait(std::string script, std::chrono::milliseconds bound) {
    const long id = sendScript(script);
    if (!id) return false;
    QEventLoop wait;
    QPointer<QEventLoop> waiting(&wait);
    // The answer may come after the bound, when the loop is gone: it then only lands here.
    auto answer = std::make_shared<std::optional<bool>>();
    answers_[id] = [answer, waiting](bool ok) {
        *answer = ok;
        if (waiting) waiting->quit();
    };
    // The timer's context is the loop, so the timeout is dropped with the loop when the answer
    // comes first.
    QTimer::singleShot(bound, &wait, &QEventLoop::quit);
    waiting_ = &wait;  // a page lost meanwhile never answers
    wait.exec();
    answers_.erase(id);
    return answer->value_or(false);
}

void CjabHelperPage::onMessage(const nlohmann::json& message) {
    const auto op = message.find(wc::kOp);
    if (op == message.end() || !op->is_string()) return;
    const std::string kind = op->get<std::string>();
    const auto text = [&message](const char* name) {
        const auto it = message.find(name);
        return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (kind == wc::kCjabAnswer) {
        const auto id = message.find("id");
        const auto ok = message.find("ok");
        if (id == message.end() || !id->is_number_integer()) return;
        // An unknown or already answered number is ignored, for example an answer that arrives
        // after evaluateAndWait's bound erased its entry.
        const auto it = answers_.find(id->get<long>());
        if (it == answers_.end()) return;
        // The callback is moved out and its entry erased before it runs, so a callback that sends
        // a script or clears answers_ leaves no iterator in use.
        auto done = std::move(it->second);
        answers_.erase(it);
        // A missing or non-boolean ok counts as failure.
        if (done) done(ok != message.end() && ok->is_boolean() && ok->get<bool>());
    } else if (kind == wc::kCjabLog) {
        if (callbacks_.systemLog) callbacks_.systemLog(text("line"));
    } else if (kind == wc::kCjabRefused) {
        // Decoded here again, from the URL as the page requested it.
        CjabNavigationDecision decision = decideCjabNavigation(pageUrlText_, text("url"));
        // Only a refused navigation with a decoded report is handed on; a decision to load or an
        // empty report is dropped.
        if (!decision.load && !std::holds_alternative<std::monostate>(decision.report) && callbacks_.report)
            callbacks_.report(std::move(decision.report));
    } else if (kind == wc::kCjabLoaded) {
        if (callbacks_.pageLoaded) callbacks_.pageLoaded();
    } else if (kind == wc::kCjabLost) {
        forgetScripts();
        if (callbacks_.pageLost) callbacks_.pageLost();
    }
}

// Waiting callbacks are discarded without being called, and a pending evaluateAndWait is woken so
// it returns false.
void CjabHelperPage::forgetScripts() {
    answers_.clear();
    if (waiting_) waiting_->quit();
}

void CjabHelperPage::onHelperEnded(const std::string& why) {
    // Ignored when no run holds the page, so an end reported twice calls pageLost once.
    if (run_ == 0) return;
    run_ = 0;
    forgetScripts();
    if (callbacks_.systemLog) callbacks_.systemLog("Cisco Jabber page: " + why);
    if (callbacks_.pageLost) callbacks_.pageLost();
}
