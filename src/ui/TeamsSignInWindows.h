#pragma once
#include <QObject>
#include <QPointer>
#include <filesystem>

#include "core/SignInWebData.h"
#include "services/teams/SignInPrompt.h"
#include "ui/OCWebView.h"

class QWebEngineProfile;

// The Teams sign-in windows and their browser profile: a persistent profile of its own in a
// private folder (0700), made when the first window opens, so no web engine runs before. Also the
// clearing of that profile's cookies and HTTP cache. Main thread, except clearSignInWebData.
class TeamsSignInWindows final : public QObject, public SignInPrompt, public SignInWebData {
    Q_OBJECT
public:
    // folder: where the profile keeps its data; empty means defaultFolder().
    explicit TeamsSignInWindows(std::filesystem::path folder = {});
    ~TeamsSignInWindows() override;

    std::future<std::optional<std::string>> DisplayTeamsSignInWindow(const SignInRequest& request) override;
    void closeSignInWindow() override;
    std::string pageFailure() const override { return pageFailure_; }
    void clearSignInWebData() override;

    // The window of the latest sign-in while it is open, else null.
    OCWebView* ocWebViewDialog() const { return window_; }
    // The profile, made on first use.
    QWebEngineProfile* profile();
    const std::filesystem::path& folder() const { return folder_; }

    // $XDG_DATA_HOME/signalcast/signin-web.
    static std::filesystem::path defaultFolder();

private:
    void clearNow();

    const std::filesystem::path folder_;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<OCWebView> window_;
    std::string pageFailure_;  // of the latest sign-in
};
