/*
 * Hosts the page inside the program as a web page with no view, and implements the page host
 * interface. loadPage records the page's encoded URL once. That text is then the only navigation
 * target decideCjabNavigation allows, checked in acceptNavigationRequest and again when a load
 * finishes. A refused navigation that carries a report goes to the report callback. A script's
 * result is reduced to whether it equals the page's ok answer, either through a callback or by
 * waiting in a nested event loop up to a bound. When the renderer ends, this is logged and
 * reported as pageLost, and reloadPage then loads the recorded URL again.
 */
#include "ui/jabberpage/CjabWebPage.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>
#include <optional>

namespace {

// True only when the script's value, read as a string, equals kCjabCallAnswerOk; any other value
// or type counts as not ok.
bool answeredOk(const QVariant& value) {
    return value.toString() == QLatin1String(kCjabCallAnswerOk.data(), kCjabCallAnswerOk.size());
}

}  // namespace

CjabWebPage::CjabWebPage(QObject* parent, Callbacks callbacks)
    // The default profile keeps nothing on disk.
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), callbacks_(std::move(callbacks)) {
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    connect(this, &QWebEnginePage::loadFinished, this, &CjabWebPage::onLoadFinished);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &CjabWebPage::onRenderProcessTerminated);
}

void CjabWebPage::loadPage(const std::string& path) {
    // A second call is ignored even with another path, so the allowed URL never changes after the
    // first load.
    if (loaded_) return;
    loaded_ = true;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    // Kept as encoded text because every navigation decision compares a requested URL's encoded
    // form against this string.
    pageUrlText_ = url.toEncoded().toStdString();
    load(url);
}

void CjabWebPage::reloadPage() {
    // Before loadPage the text is empty and nothing loads.
    if (!pageUrlText_.empty()) load(QUrl::fromEncoded(QByteArray::fromStdString(pageUrlText_)));
}

void CjabWebPage::evaluate(std::string script, std::function<void(bool ok)> done) {
    runJavaScript(QString::fromStdString(script), [done = std::move(done)](const QVariant& value) {
        if (done) done(answeredOk(value));
    });
}

bool CjabWebPage::evaluateAndWait(std::string script, std::chrono::milliseconds bound) {
    QEventLoop wait;
    QPointer<QEventLoop> waiting(&wait);
    // The answer may come after the bound, when the loop is gone: it then only lands here.
    auto answer = std::make_shared<std::optional<bool>>();
    // The callback holds its own share of the answer, so a late call writes to memory that still
    // exists.
    runJavaScript(QString::fromStdString(script), [answer, waiting](const QVariant& value) {
        *answer = answeredOk(value);
        if (waiting) waiting->quit();
    });
    // The timer belongs to the loop and goes with it when this call returns; if the bound passes
    // before an answer, the result is false.
    QTimer::singleShot(bound, &wait, &QEventLoop::quit);
    if (!answer->has_value()) wait.exec();
    return answer->value_or(false);
}

bool CjabWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const std::string requested = url.toEncoded().toStdString();
    if (callbacks_.systemLog)
        callbacks_.systemLog("\n\nuser navigating from: \n\t" + this->url().toEncoded().toStdString() +
                             "\nto:\n\t" + requested);
    // The page's own load and reloads pass through the same decision; only a refused navigation
    // whose report is not empty is handed on.
    CjabNavigationDecision decision = decideCjabNavigation(pageUrlText_, requested);
    if (!decision.load && !std::holds_alternative<std::monostate>(decision.report) && callbacks_.report)
        callbacks_.report(std::move(decision.report));
    return decision.load;
}

void CjabWebPage::onLoadFinished(bool ok) {
    // A refused marker navigation ends in loadFinished(false) and never connects; a reload of the
    // page does.
    if (!ok || !decideCjabNavigation(pageUrlText_, url().toEncoded().toStdString()).load) return;
    if (callbacks_.pageLoaded) callbacks_.pageLoaded();
}

void CjabWebPage::onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode) {
    if (callbacks_.systemLog)
        callbacks_.systemLog("Cisco Jabber page: the renderer ended (status " +
                             std::to_string(static_cast<int>(status)) + ", exit code " +
                             std::to_string(exitCode) + ")");
    // After this the owner is expected to call reloadPage; the recorded URL is kept for that.
    if (callbacks_.pageLost) callbacks_.pageLost();
}

// C linkage and default visibility let this function be looked up by its unmangled name; a null
// callbacks pointer gives a page with no callbacks, parented to parent.
extern "C" __attribute__((visibility("default"))) CjabPageHost* signalcast_create_cjab_page(
    QObject* parent, const CjabPageHost::Callbacks* callbacks) {
    return new CjabWebPage(parent, callbacks ? *callbacks : CjabPageHost::Callbacks{});
}
