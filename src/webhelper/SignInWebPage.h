#pragma once
#include <QWebEnginePage>
#include <functional>

// A page of the sign-in window (the main page or a pop-up). It asks its window about every
// navigation, redirects included, and about every new window a page opens.
class SignInWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers whether the navigation may go on; the page asking is passed along.
    using NavigationHandler = std::function<bool(SignInWebPage& page, const QUrl& url, bool isMainFrame)>;
    // Answers the page of a new pop-up view, or null to refuse the window.
    using WindowHandler = std::function<QWebEnginePage*()>;

    SignInWebPage(QWebEngineProfile* profile, QObject* parent, NavigationHandler onNavigation,
                  WindowHandler onNewWindow);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    NavigationHandler onNavigation_;
    WindowHandler onNewWindow_;
};
