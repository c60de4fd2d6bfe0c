#pragma once
#include <QWebEnginePage>
#include <functional>
#include <string>
#include <string_view>

// The Cisco Jabber page: a QWebEnginePage without a view. Only the exact page URL loads; every
// other navigation, main frame or sub-frame, is refused, and one that carries a marker is handed
// on as it was requested (the program decodes it). Unknown URL schemes are refused; the local page
// may reach the binding URL.
class CjabWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    struct Callbacks {
        // One line per navigation and per renderer end (never a secret: marker URLs carry presence only).
        std::function<void(std::string_view)> log;
        // A refused navigation that carries a marker, as requested.
        std::function<void(const std::string& url)> refused;
        // The main frame finished loading the page itself.
        std::function<void()> loaded;
        // The page's renderer ended (crashed or was killed): the page is gone until reloadPage().
        std::function<void()> lost;
    };

    CjabWebPage(QObject* parent, Callbacks callbacks);

    // Loads the page from this file, once; later calls change nothing.
    void loadPage(const std::string& path);
    // Loads the page again (after it was lost); nothing before loadPage.
    void reloadPage();
    // Evaluates script in the main frame; done(value) follows with the script's value.
    void evaluate(const std::string& script, std::function<void(const QVariant& value)> done);
    // Whether a script's value is the page's "ok".
    static bool answeredOk(const QVariant& value);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void onLoadFinished(bool ok);
    void onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);

    Callbacks callbacks_;
    std::string pageUrlText_;
    bool loaded_ = false;
};
