#include "app/wiring/CjabPageWiring.h"

#include <QObject>
#include <utility>

#include "connections/cjab/CjabApp.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionServiceHooks.h"
#include "connections/core/ManageConnections.h"
#include "core/DebugLog.h"
#include "core/SystemLog.h"

namespace {

class CjabEnableHooks final : public ConnectionServiceHooks {
public:
    explicit CjabEnableHooks(CjabPageWiring& wiring) : wiring_(wiring) {}
    void afterEnable() override { wiring_.onCjabEnabled(); }
    void beforeDisableReset() override { wiring_.onCjabDisabled(); }

private:
    CjabPageWiring& wiring_;
};

}  // namespace

CjabPageWiring::CjabPageWiring(World world) : world_(std::move(world)) {
    world_.cjab.setSignInWorld(
        CjabApp::SignInWorld{&world_.loop, &world_.alerts, &world_.requests,
                             [this](std::function<void(bool)> loaded) { whenPageLoaded(std::move(loaded)); },
                             [this] { onSessionEnded(); }});
    world_.cjab.setServiceHooks(std::make_shared<CjabEnableHooks>(*this));
}

CjabPageWiring::~CjabPageWiring() {
    if (dropTimer_) world_.loop.stopTimer(*dropTimer_);
    world_.cjab.setServiceHooks(nullptr);
    world_.cjab.setSignInWorld(std::nullopt);
    world_.cjab.setPageScripts(nullptr);
    if (page_) delete page_->object();
}

void CjabPageWiring::addHooks(MainUiHooks& hooks, const std::unique_ptr<CjabPageWiring>& at) {
    hooks.loadJabberPage = [&at](const std::string& path) {
        if (at) at->loadJabberPage(path);
    };
}

void CjabPageWiring::loadJabberPage(const std::string& path) {
    path_ = path;
    if (world_.manager.IsCiscoJabberEnabled()) ensurePageLoaded(true);
}

void CjabPageWiring::onCjabEnabled() {
    if (path_) ensurePageLoaded(false);
}

void CjabPageWiring::onCjabDisabled() { scheduleDrop(); }

void CjabPageWiring::onSessionEnded() {
    if (!world_.cjab.bAppConnectionEnabled()) scheduleDrop();
}

void CjabPageWiring::scheduleDrop() {
    if (!page_) return;
    if (dropTimer_) world_.loop.stopTimer(*dropTimer_);
    // The page (and with it the web helper, unless a sign-in window needs it) goes once a sign-out
    // has had its time; a session, or a sign-in under way, keeps it: the connection is signed in
    // and out by its Connect and Disconnect alone.
    dropTimer_ = world_.loop.startTimer(kPageDropDelay, false, [this] {
        dropTimer_.reset();
        dropIfUnused();
    });
}

void CjabPageWiring::dropIfUnused() {
    if (world_.cjab.bAppConnectionEnabled() || world_.manager.bCjabConnectedNow()) return;
    // A sign-in under way ends signed in or tells its failure; a pass that has told it may still
    // be returning: look again then.
    if (world_.cjab.isConnectionPassRunning()) {
        scheduleDrop();
        return;
    }
    if (waits_ > 0) {
        dropAfterWait_ = true;
        return;
    }
    dropPage();
}

void CjabPageWiring::evaluate(std::string script, std::function<void(bool ok)> done) {
    if (page_) page_->evaluate(std::move(script), std::move(done));
}

bool CjabPageWiring::evaluateAndWait(std::string script, std::chrono::milliseconds bound) {
    if (!page_) return false;
    ++waits_;
    const bool ok = page_->evaluateAndWait(std::move(script), bound);
    if (--waits_ == 0 && std::exchange(dropAfterWait_, false)) dropIfUnused();
    return ok;
}

void CjabPageWiring::dropPage() {
    if (!page_) return;
    world_.cjab.setPageScripts(nullptr);
    delete page_->object();
    page_ = nullptr;
    pageLoaded_ = false;
    pageLost_ = false;
    loadedAtStartUp_ = false;
    for (auto& loaded : std::exchange(loadWaiters_, {})) loaded(false);
}

void CjabPageWiring::whenPageLoaded(std::function<void(bool loaded)> loaded) {
    ensurePageLoaded(false);
    if (!page_) {
        loaded(false);
    } else if (pageLoaded_) {
        loaded(true);
    } else {
        loadWaiters_.push_back(std::move(loaded));
    }
}

void CjabPageWiring::onPageLoaded() {
    // Switching on never signs in: a page first loaded then connects on no load but its later
    // ones, as a page loaded at start would.
    const bool mayConnect = pageLoaded_ || loadedAtStartUp_;
    pageLoaded_ = true;
    for (auto& loaded : std::exchange(loadWaiters_, {})) loaded(true);
    if (mayConnect) world_.requests.ConnectToCjabServerIfRequired();
}

void CjabPageWiring::onPageLost() {
    pageLoaded_ = false;
    pageLost_ = true;
    // The page loaded again is no start-up load: the switch-on or Connect that reloads it does not
    // sign in by itself.
    loadedAtStartUp_ = false;
    for (auto& loaded : std::exchange(loadWaiters_, {})) loaded(false);
    world_.cjab.PageLost();
    onSessionEnded();
}

void CjabPageWiring::ensurePageLoaded(bool atStartUp) {
    if (page_ && pageLost_) {
        pageLost_ = false;
        page_->reloadPage();
        return;
    }
    if (page_ || !path_) return;
    if (!world_.factory) {
        sharedDebugLog().WriteToLogFile("CjabPageWiring: no way to make the Cisco Jabber page");
        return;
    }
    CjabPageHost::Callbacks callbacks;
    callbacks.systemLog = [log = &world_.systemLog](std::string_view line) { log->write(line); };
    callbacks.report = [cjab = &world_.cjab](CjabPageReport report) {
        cjab->queuePageReport(std::move(report));
    };
    callbacks.pageLoaded = [this] { onPageLoaded(); };
    callbacks.pageLost = [this] { onPageLost(); };
    page_ = world_.factory(world_.owner, callbacks);
    if (!page_) {
        sharedDebugLog().WriteToLogFile("CjabPageWiring: the Cisco Jabber page could not be made");
        return;
    }
    world_.cjab.setPageScripts(this);
    loadedAtStartUp_ = atStartUp;
    page_->loadPage(*path_);
}
