#pragma once
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "services/teams/SignInPrompt.h"

class QStackedLayout;
class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QWebEngineView;
class SignInWebPage;

// The sign-in window "Sign in to Microsoft Teams": one per sign-in, non-modal. It loads the
// authorize page on the sign-in profile and watches every navigation: one to the redirect URI is
// refused (the code never leaves the process) and ends the sign-in, with the code only when the
// state matches. A page that could not be loaded at all (in the main view or a pop-up) or a close by
// the user ends it without a code; a page that came with an HTTP error status is shown. Pages that
// open a window get a pop-up view that covers the others. It opens with the application's icon,
// sized and placed to fit the screen under the pointer. Main thread only.
class OCWebView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopupRemovalDelayMs = 5000;
    static constexpr QSize kPreferredSize{520, 680};
    // Room left around the window for a window manager's frame and title bar.
    static constexpr QMargins kFrameAllowance{8, 40, 8, 8};

    // Where the window goes in a screen's free area: its preferred size, smaller where the area
    // (less the frame's room) is smaller, in the middle of it.
    static QRect placement(const QRect& available);

    OCWebView(QWebEngineProfile* profile, SignInRequest request);
    ~OCWebView() override;

    // The outcome of this sign-in; fulfilled exactly once (at the latest when the window goes).
    std::future<std::optional<std::string>> outcome() { return promise_.get_future(); }
    // Ends the sign-in (the first outcome wins) and closes the window.
    void finish(std::optional<std::string> code);
    bool isFinished() const { return finished_; }
    // Why a page could not be loaded, when that ended the sign-in; empty otherwise.
    const std::string& pageFailure() const { return pageFailure_; }

    QWebEngineView* webViewObject() const { return webViewObject_; }
    // The newest pop-up view still shown, or null.
    QWebEngineView* popupWebViewObject() const;
    int popupCount() const;

Q_SIGNALS:
    // The outcome has just been set (once).
    void finished();
    // A page could not be loaded, which ends the sign-in; sent just before the outcome is set.
    void pageFailed(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool decideNavigation(SignInWebPage& page, const QUrl& url);
    QWebEnginePage* createPopup();
    void dismissPopWindow(SignInWebPage& page);
    bool isRedirect(const QUrl& url) const;
    SignInWebPage* makePage(QWidget* view);
    void settle(std::optional<std::string> code);
    void loadingChanged(const QWebEngineLoadingInfo& info);

    QWebEngineProfile* profile_;
    const SignInRequest request_;
    std::promise<std::optional<std::string>> promise_;
    bool finished_ = false;
    std::string pageFailure_;
    QStackedLayout* stack_ = nullptr;
    QWebEngineView* webViewObject_ = nullptr;
    std::vector<QPointer<QWebEngineView>> popups_;
};
