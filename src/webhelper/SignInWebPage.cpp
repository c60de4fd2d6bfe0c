/*
 * Forwards each navigation and new-window request of a sign-in page to the two handlers given at
 * construction.
 */
#include "webhelper/SignInWebPage.h"

SignInWebPage::SignInWebPage(QWebEngineProfile* profile, QObject* parent, NavigationHandler onNavigation,
                             WindowHandler onNewWindow)
    : QWebEnginePage(profile, parent),
      onNavigation_(std::move(onNavigation)),
      onNewWindow_(std::move(onNewWindow)) {}

bool SignInWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // With no handler, every navigation goes on.
    return onNavigation_ ? onNavigation_(*this, url, isMainFrame) : true;
}

// With no handler, every new window is refused.
QWebEnginePage* SignInWebPage::createWindow(WebWindowType) { return onNewWindow_ ? onNewWindow_() : nullptr; }
