#pragma once
#include <QWebEnginePage>

#include "ui/CjabPageHost.h"

// The Cisco Jabber page bridge: a QWebEnginePage without a view. Only the exact page URL loads;
// every other navigation, main frame or sub-frame, is refused and its marker, if any, decoded and
// handed on. Unknown URL schemes are refused; the local page may reach the binding URL.
class CjabWebPage final : public QWebEnginePage, public CjabPageHost {
    Q_OBJECT
public:
    CjabWebPage(QObject* parent, Callbacks callbacks);

    void loadPage(const std::string& path) override;
    void reloadPage() override;
    std::string pageUrl() const override { return pageUrlText_; }
    QObject* object() override { return this; }
    void evaluate(std::string script, std::function<void(bool ok)> done) override;
    bool evaluateAndWait(std::string script, std::chrono::milliseconds bound) override;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void onLoadFinished(bool ok);
    void onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);

    Callbacks callbacks_;
    std::string pageUrlText_;
    bool loaded_ = false;
};
