/*
 * Runs the page in the helper process as a web page with no view that loads only its own recorded
 * file URL. Each navigation is logged and put to decideCjabNavigation. A refused navigation that
 * carries a marker goes to refused as the raw requested URL, so the decoding is left to the
 * program. Scripts hand back their raw values, and answeredOk tells whether a value is the page's
 * ok answer. loaded and lost tell the owner when the page itself has finished loading or its
 * renderer has ended.
 */
#include "webhelper/CjabWebPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <variant>

#include "connections/cjab/CjabPageBridge.h"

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
    // Only the first call loads; later calls keep the recorded URL, even with another path.
    if (loaded_) return;
    loaded_ = true;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    pageUrlText_ = url.toEncoded().toStdString();
    load(url);
}

void CjabWebPage::reloadPage() {
    if (!pageUrlText_.empty()) load(QUrl::fromEncoded(QByteArray::fromStdString(pageUrlText_)));
}

void CjabWebPage::evaluate(const std::string& script, std::function<void(const QVariant& value)> done) {
    runJavaScript(QString::fromStdString(script), [done = std::move(done)](const QVariant& value) {
        // The raw value is passed on so the caller can both test it with answeredOk and forward it
        // as it is.
        if (done) done(value);
    });
}

bool CjabWebPage::answeredOk(const QVariant& value) {
    return value.toString() == QLatin1String(kCjabCallAnswerOk.data(), kCjabCallAnswerOk.size());
}

bool CjabWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const std::string requested = url.toEncoded().toStdString();
    if (callbacks_.log)
        callbacks_.log("\n\nuser navigating from: \n\t" + this->url().toEncoded().toStdString() +
                       "\nto:\n\t" + requested);
    const CjabNavigationDecision decision = decideCjabNavigation(pageUrlText_, requested);
    // The requested URL is sent, not the decision's report; the report only tells whether the
    // navigation carried a marker.
    if (!decision.load && !std::holds_alternative<std::monostate>(decision.report) && callbacks_.refused)
        callbacks_.refused(requested);
    return decision.load;
}

void CjabWebPage::onLoadFinished(bool ok) {
    // A refused marker navigation ends in loadFinished(false) and never connects; a reload of the
    // page does.
    if (!ok || !decideCjabNavigation(pageUrlText_, url().toEncoded().toStdString()).load) return;
    if (callbacks_.loaded) callbacks_.loaded();
}

void CjabWebPage::onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode) {
    if (callbacks_.log)
        callbacks_.log("Cisco Jabber page: the renderer ended (status " +
                       std::to_string(static_cast<int>(status)) + ", exit code " + std::to_string(exitCode) +
                       ")");
    // The page stays gone until reloadPage loads the URL recorded by loadPage.
    if (callbacks_.lost) callbacks_.lost();
}
