#include "webhelper/OCWebView.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "core/SystemLog.h"
#include "webhelper/SignInWebPage.h"

namespace {

// The application's icon, built into the helper in the sizes desktops ask for.
QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/signalcast-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Where a page went, without its query: the query of a redirect holds the code.
std::string Where(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toStdString();
}

void Log(const std::string& line) { sharedSystemLog().write("OCWebView " + line); }

// Why a page did not come, in words first and the engine's own code after.
std::string Reason(const QWebEngineLoadingInfo& info) {
    const std::string code = info.errorString().toStdString();
    const char* words = nullptr;
    switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::DnsErrorDomain:
            words = "the server's name could not be found";
            break;
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            words = "the server's certificate was not accepted";
            break;
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            words = "no connection could be made to the server";
            break;
        default:
            break;
    }
    if (!words) return code.empty() ? "the page could not be loaded" : code;
    return code.empty() ? words : std::string(words) + " (" + code + ")";
}

}  // namespace

OCWebView::OCWebView(QWebEngineProfile* profile, SignInRequest request)
    : profile_(profile), request_(std::move(request)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sign in to Microsoft Teams"));
    setWindowIcon(ApplicationIcon());
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen) setScreen(screen);
    setGeometry(placement(this->screen()->availableGeometry()));
    stack_ = new QStackedLayout(this);
    stack_->setStackingMode(QStackedLayout::StackAll);
    stack_->setContentsMargins(0, 0, 0, 0);
    webViewObject_ = new QWebEngineView(this);
    webViewObject_->setPage(makePage(webViewObject_));
    stack_->addWidget(webViewObject_);
    // Until its page has painted, the view covers the window with an area nothing paints (it
    // claims to paint every pixel itself). So the window paints itself in the page's background
    // colour, and the view comes into sight once its page has loaded.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, webViewObject_->page()->backgroundColor());
    setPalette(colours);
    setAutoFillBackground(true);
    webViewObject_->hide();
    connect(webViewObject_, &QWebEngineView::loadFinished, webViewObject_, &QWidget::show);
    webViewObject_->load(QUrl(QString::fromStdString(request_.authorizeUrl)));
}

QRect OCWebView::placement(const QRect& available) {
    const QRect room = available.marginsRemoved(kFrameAllowance);
    const QSize size = kPreferredSize.boundedTo(room.size()).expandedTo(QSize(1, 1));
    QRect window(QPoint(0, 0), size);
    window.moveCenter(room.center());
    return window;
}

OCWebView::~OCWebView() { settle(std::nullopt); }

void OCWebView::settle(std::optional<std::string> code) {
    if (finished_) return;
    finished_ = true;
    promise_.set_value(std::move(code));
    Q_EMIT finished();
}

SignInWebPage* OCWebView::makePage(QWidget* view) {
    auto* page = new SignInWebPage(
        profile_, view,
        [this](SignInWebPage& page, const QUrl& url, bool) { return decideNavigation(page, url); },
        [this] { return createPopup(); });
    // The main page and every pop-up alike.
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
    return page;
}

void OCWebView::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (finished_ || info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    // A page that came with an error status (the identity platform's own error pages among them)
    // is shown: the user reads it and may go back or close the window.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        Log("a page came with the HTTP status " + std::to_string(info.errorCode()) + ": " +
            Where(info.url()));
        return;
    }
    // Nothing came at all (no network, an unknown host, a TLS failure): the sign-in cannot go on.
    pageFailure_ = Reason(info);
    Log("the page could not be loaded (" + pageFailure_ + "): " + Where(info.url()));
    Q_EMIT pageFailed(QString::fromStdString(pageFailure_));
    finish(std::nullopt);
}

void OCWebView::finish(std::optional<std::string> code) {
    settle(std::move(code));
    close();
}

void OCWebView::closeEvent(QCloseEvent* event) {
    if (!finished_) Log("closed without a sign-in");
    settle(std::nullopt);
    event->accept();
}

bool OCWebView::isRedirect(const QUrl& url) const {
    const QUrl redirect(QString::fromStdString(request_.redirectUri));
    return url.scheme() == redirect.scheme() && url.host() == redirect.host() &&
           url.port(-1) == redirect.port(-1) && url.path() == redirect.path();
}

bool OCWebView::decideNavigation(SignInWebPage& page, const QUrl& url) {
    dismissPopWindow(page);
    if (!isRedirect(url)) return true;
    // The redirect URI is never loaded: nothing of its query leaves the process.
    const QUrlQuery query(url);
    const std::string code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toStdString();
    const std::string state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
    if (query.hasQueryItem(QStringLiteral("error")) || code.empty()) {
        Log("the sign-in ended without a code");
        finish(std::nullopt);
    } else if (request_.state.empty() || state != request_.state) {
        Log("a redirect with a wrong state was refused");
        finish(std::nullopt);
    } else {
        Log("code received (length " + std::to_string(code.size()) + ")");
        finish(code);
    }
    return false;
}

QWebEnginePage* OCWebView::createPopup() {
    auto* view = new QWebEngineView(this);
    auto* page = makePage(view);
    view->setPage(page);
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);  // covers the views before it
    view->show();
    popups_.emplace_back(view);
    Log("pop-up opened");
    return page;
}

QWebEngineView* OCWebView::popupWebViewObject() const {
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

int OCWebView::popupCount() const {
    int n = 0;
    for (const auto& p : popups_) n += p ? 1 : 0;
    return n;
}

void OCWebView::dismissPopWindow(SignInWebPage& page) {
    if (!popupWebViewObject()) return;
    if (!page.url().host().toLower().contains(QStringLiteral("ad"))) return;
    // The pop-up shown 5 s from now goes, whichever it is then.
    QTimer::singleShot(kPopupRemovalDelayMs, this, [this] {
        if (QWebEngineView* popup = popupWebViewObject()) {
            stack_->removeWidget(popup);
            popup->deleteLater();
            popups_.erase(std::remove(popups_.begin(), popups_.end(), QPointer<QWebEngineView>(popup)),
                          popups_.end());
        }
    });
}
