#include "ui/TeamsSignInWindows.h"

#include <sys/stat.h>

#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "core/DebugLog.h"
#include "core/XdgPaths.h"
#include "ui/BringToFront.h"
#include "ui/OCWebView.h"

namespace {

constexpr const char* kStorage = "storage";
constexpr const char* kCache = "cache";

// Creates the folder (and its parents) owner-only; false when it cannot be made private.
bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

TeamsSignInWindows::TeamsSignInWindows(std::filesystem::path folder)
    : folder_(folder.empty() ? defaultFolder() : std::move(folder)) {}

TeamsSignInWindows::~TeamsSignInWindows() {
    // Pages must go before the profile they use.
    delete window_.data();
    delete profile_;
}

std::filesystem::path TeamsSignInWindows::defaultFolder() {
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share") / "signalcast" / "signin-web";
}

QWebEngineProfile* TeamsSignInWindows::profile() {
    if (profile_) return profile_;
    if (!MakePrivateFolder(folder_) || !MakePrivateFolder(folder_ / kStorage) ||
        !MakePrivateFolder(folder_ / kCache))
        sharedDebugLog().WriteToLogFile(
            "TeamsSignInWindows: the sign-in profile folder could not be made private");
    profile_ = new QWebEngineProfile(QStringLiteral("signalcast-signin"));
    profile_->setPersistentStoragePath(Path(folder_ / kStorage));
    profile_->setCachePath(Path(folder_ / kCache));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile_;
}

std::future<std::optional<std::string>> TeamsSignInWindows::DisplayTeamsSignInWindow(
    const SignInRequest& request) {
    closeSignInWindow();
    pageFailure_.clear();
    auto* window = new OCWebView(profile(), request);
    window_ = window;
    connect(window, &OCWebView::pageFailed, this,
            [this](const QString& reason) { pageFailure_ = reason.toStdString(); });
    auto outcome = window->outcome();
    BringToFront(*window);
    return outcome;
}

void TeamsSignInWindows::closeSignInWindow() {
    if (window_) window_->finish(std::nullopt);
}

void TeamsSignInWindows::clearSignInWebData() {
    if (QThread::currentThread() == thread()) {
        clearNow();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { clearNow(); }, Qt::QueuedConnection);
}

void TeamsSignInWindows::clearNow() {
    if (profile_) {
        profile_->cookieStore()->deleteAllCookies();
        profile_->clearHttpCache();
    } else {
        // No engine this run: the stored files go directly, so none has to start for it.
        std::error_code ec;
        std::filesystem::remove_all(folder_ / kStorage, ec);
        std::filesystem::remove_all(folder_ / kCache, ec);
    }
    sharedDebugLog().WriteToLogFile("TeamsSignInWindows: sign-in web data cleared");
}
