/*
 * Creates the sign-in browser profile on first use, with its storage and cache in owner-only
 * folders, and runs one sign-in window at a time on it. Each window's outcome future is read once,
 * when the window signals finished. The result is then handed to done together with the sign-in id
 * and the window's page failure text.
 */
#include "webhelper/SignInWindows.h"

#include <sys/stat.h>

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <future>

#include "core/SignInWebData.h"
#include "ui/BringToFront.h"
#include "webhelper/OCWebView.h"

namespace {

// Creates the folder (and its parents) owner-only; false when it cannot be made private.
bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    // An existing folder is also set to mode 0700; only the folder itself is changed, not the
    // parents made along the way.
    return ::chmod(folder.c_str(), 0700) == 0;
}

QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

SignInWindows::SignInWindows(Done done, std::function<void(const std::string&)> log)
    : done_(std::move(done)), log_(std::move(log)) {}

SignInWindows::~SignInWindows() {
    // Pages must go before the profile they use.
    delete window_.data();
    delete profile_;
}

QWebEngineProfile* SignInWindows::profile(const std::filesystem::path& folder) {
    // The profile is made once; later calls return it even when given another folder.
    if (profile_) return profile_;
    // A folder that cannot be made private is only logged; the profile is still made on it.
    if (!MakePrivateFolder(folder) || !MakePrivateFolder(SignInWebData::storageFolder(folder)) ||
        !MakePrivateFolder(SignInWebData::cacheFolder(folder)))
        log_("TeamsSignInWindows: the sign-in profile folder could not be made private");
    profileFolder_ = folder;
    profile_ = new QWebEngineProfile(QStringLiteral("signalcast-signin"), this);
    profile_->setPersistentStoragePath(Path(SignInWebData::storageFolder(folder)));
    profile_->setCachePath(Path(SignInWebData::cacheFolder(folder)));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile_;
}

void SignInWindows::open(long id, const std::filesystem::path& folder, const SignInRequest& request) {
    // Ending the previous sign-in first makes its done report go out before this window exists.
    if (window_) window_->finish(std::nullopt);
    auto* window = new OCWebView(profile(folder), request);
    window_ = window;
    windowId_ = id;
    // The window fulfils its outcome exactly once, at the latest when it goes; it is handed on then.
    auto outcome = std::make_shared<std::future<std::optional<std::string>>>(window->outcome());
    // get() leaves the future invalid, so a second run of report does nothing.
    auto report = [this, id, window, outcome] {
        if (!outcome->valid()) return;
        std::optional<std::string> code = outcome->get();
        done_(id, std::move(code), window->pageFailure());
    };
    connect(window, &OCWebView::finished, this, report);
    BringToFront(*window);
}

void SignInWindows::close(long id) {
    // An id that is not the open window's changes nothing.
    if (window_ && windowId_ == id) window_->finish(std::nullopt);
}

void SignInWindows::clear(const std::filesystem::path& folder) {
    // When the live profile uses this folder, its data is cleared through the profile; otherwise
    // the stored files are removed.
    if (profile_ && profileFolder_ == folder) {
        profile_->cookieStore()->deleteAllCookies();
        profile_->clearHttpCache();
    } else {
        SignInWebData::removeStoredFiles(folder);
    }
    log_("TeamsSignInWindows: sign-in web data cleared");
}
