#include "ui/jabberpage/CjabWebPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

CjabWebPage::CjabWebPage(QObject* parent, Callbacks callbacks)
    // The default profile keeps nothing on disk.
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), callbacks_(std::move(callbacks)) {
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    connect(this, &QWebEnginePage::loadFinished, this, &CjabWebPage::onLoadFinished);
}

void CjabWebPage::loadPage(const std::string& path) {
    if (loaded_) return;
    loaded_ = true;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    pageUrlText_ = url.toEncoded().toStdString();
    load(url);
}

void CjabWebPage::evaluate(std::string script, std::function<void(bool ok)> done) {
    runJavaScript(QString::fromStdString(script), [done = std::move(done)](const QVariant& value) {
        if (done) done(value.toString() == QLatin1String(kCjabCallAnswerOk.data(), kCjabCallAnswerOk.size()));
    });
}

bool CjabWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const std::string requested = url.toEncoded().toStdString();
    if (callbacks_.systemLog)
        callbacks_.systemLog("\n\nuser navigating from: \n\t" + this->url().toEncoded().toStdString() +
                             "\nto:\n\t" + requested);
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

extern "C" __attribute__((visibility("default"))) CjabPageHost* signalcast_create_cjab_page(
    QObject* parent, const CjabPageHost::Callbacks* callbacks) {
    return new CjabWebPage(parent, callbacks ? *callbacks : CjabPageHost::Callbacks{});
}
