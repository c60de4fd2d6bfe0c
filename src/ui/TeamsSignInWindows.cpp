/*
 * Runs one sign-in at a time through the web helper. DisplayTeamsSignInWindow closes any earlier
 * window, holds the helper and sends an open request tagged with a fresh id. The future it returns
 * is fulfilled by settle when a matching done message arrives, when the window is closed, or when
 * the helper ends. settle releases the hold, so the helper can stop once no user holds it.
 * Clearing of web data runs on this object's thread, either through the helper or by removing the
 * stored files directly.
 */
#include "ui/TeamsSignInWindows.h"

#include <QThread>
#include <nlohmann/json.hpp>

#include "core/DebugLog.h"
#include "core/WebHelperChannel.h"
#include "ui/WebHelper.h"

namespace {

namespace wc = webchannel;
constexpr const char* kUser = "signin";

}  // namespace

TeamsSignInWindows::TeamsSignInWindows(std::filesystem::path folder, WebHelper* helper)
    : folder_(folder.empty() ? defaultFolder() : std::move(folder)),
      helper_(helper ? *helper : sharedWebHelper()) {
    // The ended callback settles an open sign-in with no code and the helper's reason as the page
    // failure; with no sign-in open it does nothing.
    helper_.setListener(kUser,
                        {[this](const nlohmann::json& message) { onMessage(message); },
                         [this](const std::string& why) {
                             if (!promise_) return;
                             sharedDebugLog().WriteToLogFile("TeamsSignInWindows: the sign-in ended: " + why);
                             settle(std::nullopt, why);
                         }});
}

TeamsSignInWindows::~TeamsSignInWindows() {
    helper_.removeListener(kUser);
    closeSignInWindow();
}

std::future<std::optional<std::string>> TeamsSignInWindows::DisplayTeamsSignInWindow(
    const SignInRequest& request) {
    // Settles any earlier sign-in with no code first, so at most one promise is open and the
    // earlier future never stays pending.
    closeSignInWindow();
    pageFailure_.clear();
    promise_.emplace();
    auto outcome = promise_->get_future();
    // The new id lets onMessage drop a late done message from an earlier window, e.g. one for id 3
    // arriving after id 4 was sent.
    ++id_;
    // Holding starts the helper when none runs, so the send below has a process to write to.
    helper_.hold(kUser);
    // The request travels over the helper's private channel only.
    helper_.send({{wc::kOp, wc::kSignInOpen},
                  {"id", id_},
                  {"folder", folder_.string()},
                  {"authorizeUrl", request.authorizeUrl},
                  {"redirectUri", request.redirectUri},
                  {"state", request.state}});
    return outcome;
}

void TeamsSignInWindows::closeSignInWindow() {
    if (!promise_) return;
    helper_.send({{wc::kOp, wc::kSignInClose}, {"id", id_}});
    settle(std::nullopt, {});
}

void TeamsSignInWindows::onMessage(const nlohmann::json& message) {
    const auto op = message.find(wc::kOp);
    if (op == message.end() || *op != wc::kSignInDone) return;
    const auto id = message.find("id");
    // Messages without an integer id, or with another sign-in's id, are dropped, as is any message
    // while no sign-in is open.
    if (!promise_ || id == message.end() || !id->is_number_integer() || id->get<long>() != id_) return;
    // A missing or non-string code settles with no code; a missing failure is empty.
    std::optional<std::string> code;
    if (const auto c = message.find("code"); c != message.end() && c->is_string())
        code = c->get<std::string>();
    std::string failure;
    if (const auto f = message.find("failure"); f != message.end() && f->is_string())
        failure = f->get<std::string>();
    settle(std::move(code), std::move(failure));
}

void TeamsSignInWindows::settle(std::optional<std::string> code, std::string failure) {
    // The promise is taken out before it is set, so a second settle, such as the ended callback
    // after a close, finds nothing and returns.
    auto promise = std::exchange(promise_, std::nullopt);
    if (!promise) return;
    pageFailure_ = std::move(failure);
    promise->set_value(std::move(code));
    helper_.release(kUser);
}

void TeamsSignInWindows::clearSignInWebData() {
    // Called from another thread, the work is queued to this object's thread, where helper_ is
    // used.
    if (QThread::currentThread() == thread()) {
        clearNow();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { clearNow(); }, Qt::QueuedConnection);
}

void TeamsSignInWindows::clearNow() {
    if (helper_.isRunning()) {
        // The helper may hold the profile open: it clears it.
        helper_.send({{wc::kOp, wc::kSignInClear}, {"folder", folder_.string()}});
        return;
    }
    // No web engine runs: the stored files go directly, so none has to start for it.
    SignInWebData::removeStoredFiles(folder_);
    sharedDebugLog().WriteToLogFile("TeamsSignInWindows: sign-in web data cleared");
}
