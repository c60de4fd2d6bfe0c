/*
 * Signs the Cisco Jabber connection in and out through scripts run in its page, and turns the
 * page's reports into statuses. ConnectToCjabServer copies the manager's credentials and starts at
 * most one background pass. The pass checks them, then waits through the main loop for the page
 * and for the sign-in answer, each wait bounded and ended by a stop request, and finally sets the
 * buttons and the manager's connected flag on the main thread. Sign-out runs on the main thread,
 * stops the pass and sets Offline. Page reports are queued and drained one at a time, and world_
 * is copied under worldMutex_ before use.
 */
#include "connections/cjab/CjabApp.h"

#include <condition_variable>
#include <memory>

#include "connections/cjab/CjabBindingUrl.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ManageConnections.h"
#include "core/Alerts.h"
#include "core/DebugLog.h"
#include "core/MainLoop.h"
#include "core/RunOnMain.h"

namespace {

constexpr std::string_view kOffline = "Offline";

// Every line this file logs carries the same prefix.
void log(const std::string& line) { sharedDebugLog().WriteToLogFile("CjabApp: " + line); }

// One wait of the connection pass for work on the main thread: set once, read by the pass.
struct MainThreadWait {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;
    bool ok = false;

    // Only the first result counts; a later finish, as from a late page callback, is ignored.
    void finish(bool result) {
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            ok = result;
        }
        changed.notify_all();
    }
    // True with the result once finished; false when stopped or the bound passed first.
    std::optional<bool> wait(std::stop_token stop, std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate, so a stop or an elapsed bound gives nullopt unless a
        // result was already set.
        if (!changed.wait_for(lock, stop, bound, [this] { return done; })) return std::nullopt;
        return ok;
    }
};

bool missingOrEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

// Logs only whether each value is present and its length, never the value, for example " password
// length 8".
std::string lengthOf(const char* kind, const std::optional<std::string>& value) {
    return std::string(" ") + kind + (value ? " length " + std::to_string(value->size()) : " missing");
}

}  // namespace

CjabApp::CjabApp(ConnectionContext& context) : TableConnection(kCjabProfile, context) {}

// Stops and joins a running pass, which captures this.
CjabApp::~CjabApp() { CleanUpConnectionThread(); }

// No message means no change, and so does a presence word other than available, dnd or away; for
// example "away" with "in a meeting" sets InMeeting, and "away" with any other text sets Away.
void CjabApp::SetJabberPresence(std::string_view presence, const std::optional<std::string>& message) {
    if (!message) return;
    std::optional<std::string_view> user;
    if (presence == "available") {
        user = "Online";
    } else if (presence == "dnd") {
        user = "DoNotDisturb";
    } else if (presence == "away") {
        if (*message == "on the phone") {
            user = "OnCall";
        } else if (*message == "in a meeting") {
            user = "InMeeting";
        } else {
            user = "Away";
        }
    }
    if (!user) return;
    SetcjabUserStatus(std::string(*user));
    SetCjabStatus();
}

void CjabApp::setSignInWorld(std::optional<SignInWorld> world) {
    // Detaching stops and joins the pass before world_ is cleared; the pass works on its own copy
    // of the world.
    if (!world) CleanUpConnectionThread();
    std::lock_guard lock(worldMutex_);
    world_ = world;
}

void CjabApp::ConnectToCjabServer() {
    // Cleared so that page reports are queued again after an earlier sign-out.
    signedOut_ = false;
    ManageConnections& manager = context_.manager;
    strValues_ = {manager.cjabDomain(), manager.cjabUserName(), manager.cjabPassword(),
                  manager.cjabHttpBindingUrl()};
    std::optional<SignInWorld> world;
    {
        std::lock_guard lock(worldMutex_);
        world = world_;
    }
    // The pass needs the loop, alerts and requests, so a partial world drops the connect with only
    // a log line.
    if (!world || !world->loop || !world->alerts || !world->requests) {
        log("no sign-in attached; the connect is dropped");
        return;
    }
    // A pass asked to stop ends at once; one that still works finishes by itself.
    if (passRunning_ && threadForCjabConnectionStatusMonitor.get_stop_token().stop_requested())
        threadForCjabConnectionStatusMonitor.join();
    // exchange keeps a second pass from starting while one is still at work; a pass joined just
    // above has already cleared the flag.
    if (passRunning_.exchange(true)) {
        log("a connection pass is still running; the connect is dropped");
        return;
    }
    // The earlier pass has ended: joining it does not wait.
    if (threadForCjabConnectionStatusMonitor.joinable()) threadForCjabConnectionStatusMonitor.join();
    // The pass gets copies of the world, the credentials and the bounds, so later changes to the
    // members do not reach it.
    threadForCjabConnectionStatusMonitor =
        std::jthread([this, w = *world, values = strValues_, bounds = bounds_](std::stop_token stop) {
            CjabConnectionStatusMonitorThreadMainMethod(stop, w, values, bounds);
            // Runs after every return of the pass, since the pass catches all exceptions itself.
            passRunning_ = false;
        });
}

void CjabApp::CjabConnectionStatusMonitorThreadMainMethod(std::stop_token stop, SignInWorld world,
                                                          SignInCopies values, PageBounds bounds) {
    try {
        log("connection pass" + lengthOf("domain", values.domain) + lengthOf("user name", values.userName) +
            lengthOf("password", values.password) + lengthOf("binding url", values.httpBindingUrl));
        const bool incomplete = missingOrEmpty(values.domain) || missingOrEmpty(values.userName) ||
                                missingOrEmpty(values.password) || missingOrEmpty(values.httpBindingUrl);
        // Missing or empty credentials fail at once with the incorrect-login alert, shown on the
        // main thread.
        if (incomplete) {
            (void)runOnMainUnlessStopped(*world.loop, stop,
                                         [this, world] { failSignIn(world, "cjab-incorrect-login"); });
            return;
        }
        // The password never travels over plain http to another machine.
        if (!IsCjabBindingUrlAllowed(*values.httpBindingUrl)) {
            log("the binding url is neither https nor this machine");
            (void)runOnMainUnlessStopped(*world.loop, stop,
                                         [this, world] { failSignIn(world, kHttpsRequiredKey); });
            return;
        }
        // A Connect may come before the page is there (Cisco Jabber checked but not yet applied)
        // or while it still loads: the sign-in waits for it.
        if (world.whenPageLoaded) {
            auto page = std::make_shared<MainThreadWait>();
            // The callback is registered on the main thread; a false return means the pass was
            // stopped first, so it ends without an alert.
            if (!runOnMainUnlessStopped(*world.loop, stop, [world, page] {
                    world.whenPageLoaded([page](bool loaded) { page->finish(loaded); });
                }))
                return;
            const std::optional<bool> loaded = page->wait(stop, bounds.load);
            // A stop ends the pass with no alert, leaving the buttons to the sign-out that asked
            // for it.
            if (stop.stop_requested()) return;
            // Both a page that reports it did not load and a load that outlasts bounds.load end in
            // the service-unavailable alert.
            if (!loaded.value_or(false)) {
                log("the page did not load");
                (void)runOnMainUnlessStopped(
                    *world.loop, stop, [this, world] { failSignIn(world, "cjab-service-unavailable"); });
                return;
            }
        }
        auto answer = std::make_shared<MainThreadWait>();
        if (!runOnMainUnlessStopped(*world.loop, stop, [this, values, answer] {
                CjabWebViewCallConnectToServer(values, [answer](bool ok) { answer->finish(ok); });
            }))
            return;
        // Waits up to bounds.answer for the two-step sign-in script to finish.
        const std::optional<bool> ok = answer->wait(stop, bounds.answer);
        if (stop.stop_requested()) return;
        (void)runOnMainUnlessStopped(*world.loop, stop, [this, world, ok] {
            // No answer in time (nullopt) counts as a failure, just like a false answer.
            if (!ok.value_or(false)) {
                log("the page did not take the sign-in");
                failSignIn(world, "cjab-service-unavailable");
                return;
            }
            world.requests->DisableConnectButtonInMainThread();
            world.requests->EnableCancelConnectButtonInMainThread();
            // Only a page that took the sign-in marks the connection as connected.
            context_.manager.SetbCjabConnectedNow(true);
        });
    } catch (...) {
        // The pass ends quietly; the buttons stay as the manager left them.
    }
}

// Runs on the main thread: the alert is shown first, then the buttons go back to Connect, the
// connected flag is cleared and sessionEnded, if set, is called.
void CjabApp::failSignIn(const SignInWorld& world, std::string_view alertKey) {
    (void)world.alerts->display(kAlertTitle, context_.localize(alertKey));
    world.requests->EnableConnectButtonInMainThread();
    world.requests->DisableCancelConnectButtonInMainThread();
    context_.manager.SetbCjabConnectedNow(false);
    if (world.sessionEnded) world.sessionEnded();
}

// Two steps: InitializeCredentials is run first, and ConnectToServer only if it succeeded;
// finished gets false at once when there is no page.
void CjabApp::CjabWebViewCallConnectToServer(const SignInCopies& values, std::function<void(bool)> finished) {
    CjabPageScripts* scripts = scripts_;
    if (!scripts) {
        log("no page to sign in");
        finished(false);
        return;
    }
    const std::string signIn =
        CjabSignInScript({values.userName.value_or(""), values.password.value_or(""),
                          values.domain.value_or(""), values.httpBindingUrl.value_or("")});
    scripts->evaluate(CjabGuardedCall("InitializeCredentials", signIn),
                      [this, finished = std::move(finished)](bool ok) {
                          // scripts_ is read again because the page may have gone while the first
                          // script ran.
                          CjabPageScripts* page = scripts_;
                          if (!ok || !page) {
                              finished(false);
                              return;
                          }
                          page->evaluate(CjabGuardedCall("ConnectToServer", "ConnectToServer()"), finished);
                      });
}

// Does not wait for the page's sign-out; the quit variant waits up to bounds_.quitSignOut.
void CjabApp::DisconnectFromServer() { signOut(false); }

void CjabApp::DisconnectFromServerAtQuit() { signOut(true); }

void CjabApp::signOut(bool wait) {
    std::optional<SignInWorld> world;
    {
        std::lock_guard lock(worldMutex_);
        world = world_;
    }
    // Called from another thread, it runs itself again on the main thread through runSync and
    // returns.
    if (world && world->loop && !world->loop->isMainThread()) {
        world->loop->runSync([this, wait] { signOut(wait); });
        return;
    }
    // A pass still waiting for the page must not mark the connection as signed in afterwards.
    threadForCjabConnectionStatusMonitor.request_stop();
    reports_.clear();
    // From here on queuePageReport drops reports until the next connect clears this.
    signedOut_ = true;
    CjabWebViewCallDisConnectFromServer(wait);
    // The status is set to Offline and not busy whether or not the page took the sign-out.
    SetbCjabStatusBusy(false);
    SetcjabUserStatus(std::string(kOffline));
    SetCjabStatus();
    if (world && world->sessionEnded) world->sessionEnded();
}

void CjabApp::CjabWebViewCallDisConnectFromServer(bool wait) {
    CjabPageScripts* scripts = scripts_;
    if (!scripts) return;
    const std::string call = CjabGuardedCall("DisconnectFromServer", "DisconnectFromServer()");
    // Without waiting, a failed sign-out is only logged when the page calls back.
    if (!wait) {
        scripts->evaluate(call, [](bool ok) {
            if (!ok) log("the page could not sign out");
        });
    } else if (!scripts->evaluateAndWait(call, bounds_.quitSignOut)) {
        log("the page did not sign out in time; quitting anyway");
    }
}

void CjabApp::PageLost() {
    // The session went with the page, as at a sign-out: what it reported, and any report of it
    // still queued, no longer holds.
    reports_.clear();
    SetUserStatusOffline(false);
    // Only a lost connection that was signed in raises an alert, through the queued
    // service-unavailable report.
    if (!context_.manager.bCjabConnectedNow()) {
        log("the page's renderer ended; not signed in");
        return;
    }
    log("the page's renderer ended; the connection is lost");
    queuePageReport(CjabConnectionErrorReport{"service-unavailable"});
}

// Only "service-unavailable" and "not-authorized" map to an alert key; any other word is logged
// and ignored.
void CjabApp::ConnectionError(std::string_view errorWord) {
    std::string_view key;
    if (errorWord == "service-unavailable") {
        key = "cjab-service-unavailable";
    } else if (errorWord == "not-authorized") {
        key = "cjab-incorrect-notauthorized";
    } else {
        log("the page reports a connection error of an unknown kind");
        return;
    }
    log("the sign-in failed: " + std::string(errorWord));
    std::optional<SignInWorld> world;
    {
        std::lock_guard lock(worldMutex_);
        world = world_;
    }
    // Without a usable world no alert can be shown, so only the connected flag is cleared.
    if (!world || !world->alerts || !world->requests) {
        context_.manager.SetbCjabConnectedNow(false);
        return;
    }
    failSignIn(*world, key);
}

// Empty reports are ignored, and reports after a sign-out are dropped. With a loop the drain is
// posted to it; otherwise it runs at once on the calling thread.
void CjabApp::queuePageReport(CjabPageReport report) {
    if (std::holds_alternative<std::monostate>(report)) return;
    if (signedOut_) {
        log("a report of the page after the sign-out is dropped");
        return;
    }
    reports_.push_back(std::move(report));
    MainLoop* loop = nullptr;
    {
        std::lock_guard lock(worldMutex_);
        if (world_) loop = world_->loop;
    }
    if (loop) {
        loop->post([this] { drainPageReports(); });
    } else {
        drainPageReports();
    }
}

void CjabApp::drainPageReports() {
    // An alert waits in a nested event loop, where the next drain may run: it leaves the queue to
    // the drain that is already running, so alerts come one after the other.
    if (draining_) return;
    draining_ = true;
    while (!reports_.empty()) {
        // The report leaves the queue before it is handled, so a nested call cannot handle it a
        // second time.
        CjabPageReport report = std::move(reports_.front());
        reports_.pop_front();
        if (const auto* error = std::get_if<CjabConnectionErrorReport>(&report)) {
            ConnectionError(error->errorWord);
        } else if (const auto* presence = std::get_if<CjabPresenceReport>(&report)) {
            SetJabberPresence(presence->presence, presence->message);
        }
    }
    draining_ = false;
}

// Does nothing when no pass was started or it was already joined.
void CjabApp::CleanUpConnectionThread() {
    if (!threadForCjabConnectionStatusMonitor.joinable()) return;
    // Every wait of the pass ends on a stop request, so the join is short.
    threadForCjabConnectionStatusMonitor.request_stop();
    threadForCjabConnectionStatusMonitor.join();
}
