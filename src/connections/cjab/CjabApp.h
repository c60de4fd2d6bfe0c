#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "connections/cjab/CjabPageBridge.h"
#include "connections/cjab/CjabPageScripts.h"
#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"

class Alerts;
class ConnectRequests;
class MainLoop;

// The Cisco Jabber connection: presence reports of the hosted page become its status, and its
// sign-in runs through the page's three script functions. A connection attempt is one pass on a
// thread of its own that checks the values and has the main thread call the page; the page
// reports the outcome later by marker navigations (queued here and handled one at a time).
class CjabApp final : public TableConnection {
public:
    static constexpr std::string_view kAlertTitle = "Signalcast";
    // How long a pass waits for the page to load, and then for it to answer a script call.
    static constexpr std::chrono::seconds kPageLoadBound{30};
    static constexpr std::chrono::seconds kPageAnswerBound{10};
    // How long the quit waits for the page to have signed out.
    static constexpr std::chrono::seconds kQuitSignOutBound{2};
    // The three bounds above as one connection uses them (tests of the real page lengthen them).
    struct PageBounds {
        std::chrono::milliseconds load = kPageLoadBound;
        std::chrono::milliseconds answer = kPageAnswerBound;
        std::chrono::milliseconds quitSignOut = kQuitSignOutBound;
    };
    // The alert for a binding URL over plain http to another machine.
    static constexpr std::string_view kHttpsRequiredKey = "cjab-https-required";

    // What the sign-in needs of the rest of the application; all of it outlives its attachment.
    struct SignInWorld {
        MainLoop* loop = nullptr;
        Alerts* alerts = nullptr;
        ConnectRequests* requests = nullptr;
        // Main thread: has the page made and loaded if it is not yet, then calls loaded(true) once
        // it has loaded, or loaded(false) at once when it cannot be made. Null: the page is used
        // as it is.
        std::function<void(std::function<void(bool loaded)>)> whenPageLoaded;
        // Main thread: the page may hold no session any more (a sign-out, a failed or lost
        // sign-in). Null: nobody is told.
        std::function<void()> sessionEnded;
    };

    explicit CjabApp(ConnectionContext& context);
    ~CjabApp() override;
    SIGNALCAST_TABLE_CONNECTION_NAMES(Cjab, cjab)

    // ---- Presence
    // A presence report: the first matching row of the presence table becomes the user status and
    // is applied; an unknown word, or no message, changes nothing.
    void SetJabberPresence(std::string_view presence, const std::optional<std::string>& message);

    // ---- Attachments (main thread)
    // The sign-in's collaborators; detaching (nullopt) ends a running pass first.
    void setSignInWorld(std::optional<SignInWorld> world);
    // The page, or null while there is none.
    void setPageScripts(CjabPageScripts* scripts) { scripts_ = scripts; }
    // Before the first connect.
    void setPageBounds(PageBounds bounds) { bounds_ = bounds; }

    // ---- Sign-in (main thread)
    // Copies the manager's four sign-in values and starts one connection pass; while a pass runs,
    // a further request is ignored (the pass ends by itself).
    void ConnectToCjabServer();
    // Signs the page out; busy off, user status "Offline", applied. Reports of the page still
    // queued, or arriving before the next connect, are dropped: a presence on its way cannot light
    // the lights after the sign-out.
    void DisconnectFromServer();
    // The same at quit, waiting (at most kQuitSignOutBound) until the page has run its sign-out.
    void DisconnectFromServerAtQuit();
    // The page's renderer died: its session ends as at a sign-out (reports still queued dropped,
    // busy off, user status "Offline", applied), and a signed-in connection is lost (the alert of
    // an unreachable service, Connect on, Cancel off, connected-now NO).
    void PageLost();
    // A connection error reported by the page: "service-unavailable" and "not-authorized" show their
    // alert and set Connect on, Cancel off, connected-now NO; other words do nothing.
    void ConnectionError(std::string_view errorWord);
    // Queues a decoded report of the page; reports are handled after the caller returns, in
    // arrival order, one at a time (an alert of one report is closed before the next is handled).
    void queuePageReport(CjabPageReport report);
    // Ends a running pass and waits for its thread (quit, detach).
    void CleanUpConnectionThread();
    bool isConnectionPassRunning() const { return passRunning_; }

private:
    struct SignInCopies {
        std::optional<std::string> domain, userName, password, httpBindingUrl;
    };
    void CjabConnectionStatusMonitorThreadMainMethod(std::stop_token stop, SignInWorld world,
                                                     SignInCopies values, PageBounds bounds);
    // Main thread: the sign-in script, then "ConnectToServer()"; finished(true) only when both
    // functions exist and returned.
    void CjabWebViewCallConnectToServer(const SignInCopies& values, std::function<void(bool)> finished);
    void CjabWebViewCallDisConnectFromServer(bool wait);
    void signOut(bool wait);
    // Main thread: the alert with this key, Connect on, Cancel off, connected-now NO.
    void failSignIn(const SignInWorld& world, std::string_view alertKey);
    void drainPageReports();

    std::atomic<CjabPageScripts*> scripts_{nullptr};
    PageBounds bounds_;
    mutable std::mutex worldMutex_;
    std::optional<SignInWorld> world_;

    SignInCopies strValues_;  // main thread: strDomain, strUserName, strPassword, strHttpBindingUrl
    std::atomic<bool> passRunning_{false};
    std::jthread threadForCjabConnectionStatusMonitor;

    std::deque<CjabPageReport> reports_;  // main thread
    bool draining_ = false;
    bool signedOut_ = false;  // main thread: from a sign-out to the next connect
};
