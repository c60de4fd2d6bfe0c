#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainUiHooks.h"
#include "core/MainLoop.h"
#include "ui/CjabPageHost.h"

class Alerts;
class CjabApp;
class ConnectRequests;
class ManageConnections;
class QObject;
class SystemLog;

// The Cisco Jabber page of the running application: made and loaded only while Cisco Jabber is on
// (at start when it is enabled, else when it is switched on) or once a sign-in needs it, and kept
// while it holds a session (switching off neither signs in nor out), joined to the connection's
// sign-in, its reports and the automatic connect after the page has loaded (never after the first
// load of a page made later, nor after a load that follows its loss: switching on does not sign
// in). The connection reaches the page's scripts through the wiring, so that no page goes inside a
// wait of its own. Main thread.
class CjabPageWiring final : private CjabPageScripts {
public:
    // Room for the page's sign-out before it goes (the quit's own bound).
    static constexpr std::chrono::milliseconds kPageDropDelay{2000};

    using PageFactory =
        std::function<CjabPageHost*(QObject* parent, const CjabPageHost::Callbacks& callbacks)>;

    struct World {
        CjabApp& cjab;
        ManageConnections& manager;
        ConnectRequests& requests;
        MainLoop& loop;
        Alerts& alerts;
        SystemLog& systemLog;
        QObject* owner;       // the main window, parent of the page
        PageFactory factory;  // makes the page; null or failing: no page
    };

    explicit CjabPageWiring(World world);
    // Ends a running connection pass and removes the page.
    ~CjabPageWiring() override;
    CjabPageWiring(const CjabPageWiring&) = delete;
    CjabPageWiring& operator=(const CjabPageWiring&) = delete;

    // The controller's loadJabberPage entry, reaching the wiring through at.
    static void addHooks(MainUiHooks& hooks, const std::unique_ptr<CjabPageWiring>& at);

    // The page's file at start: loaded now when Cisco Jabber is enabled, else when it is switched on.
    // Only this start-up load connects automatically once the page has loaded.
    void loadJabberPage(const std::string& path);
    // Cisco Jabber was switched on: the page loads if it has not yet.
    void onCjabEnabled();
    // Cisco Jabber was switched off: the page goes kPageDropDelay later if it is still off and
    // holds no session.
    void onCjabDisabled();
    // The page's session may have ended: with Cisco Jabber off, the page goes as on a switch-off.
    void onSessionEnded();
    // A sign-in's wait for the page: made and loaded (or, once lost, loaded again) if it is not
    // yet; loaded(true) once it has loaded, loaded(false) at once when it cannot be made or when it
    // is lost before it has loaded.
    void whenPageLoaded(std::function<void(bool loaded)> loaded);
    CjabPageHost* page() const { return page_; }

private:
    // atStartUp: the start-up load, the only first load that may connect automatically.
    void ensurePageLoaded(bool atStartUp);
    void onPageLoaded();
    void onPageLost();
    // Restarts the wait before the page goes.
    void scheduleDrop();
    // The page goes unless it is on, signed in, signing in or waiting for a script's answer.
    void dropIfUnused();
    void dropPage();

    // The page's scripts as the connection calls them. A drop that falls due while the page waits
    // for an answer comes once that wait has returned: the wait runs the main thread's events, and
    // the page must outlive it.
    void evaluate(std::string script, std::function<void(bool ok)> done) override;
    bool evaluateAndWait(std::string script, std::chrono::milliseconds bound) override;

    World world_;
    std::optional<std::string> path_;
    CjabPageHost* page_ = nullptr;  // owned by world_.owner's object tree, deleted here first
    bool pageLoaded_ = false;
    bool loadedAtStartUp_ = false;  // made at start-up and not lost since
    bool pageLost_ = false;         // its renderer ended: loaded again at the next need
    std::vector<std::function<void(bool)>> loadWaiters_;
    std::optional<MainLoop::TimerId> dropTimer_;
    int waits_ = 0;               // the page's evaluateAndWait calls under way
    bool dropAfterWait_ = false;  // a drop fell due during one of them
};
