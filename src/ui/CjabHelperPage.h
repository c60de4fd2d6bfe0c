#pragma once
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <map>
#include <nlohmann/json.hpp>

#include "ui/CjabPageHost.h"

class WebHelper;

// The Cisco Jabber page hosted by the web helper. The page's scripts, navigation reports and load
// and loss travel over the helper's channel; the helper runs while this page exists. The helper's
// end is the page's loss: reloadPage() starts it again and loads the page anew.
class CjabHelperPage final : public QObject, public CjabPageHost {
    Q_OBJECT
public:
    CjabHelperPage(WebHelper& helper, QObject* parent, Callbacks callbacks);
    ~CjabHelperPage() override;

    void loadPage(const std::string& path) override;
    void reloadPage() override;
    std::string pageUrl() const override { return pageUrlText_; }
    QObject* object() override { return this; }
    void evaluate(std::string script, std::function<void(bool ok)> done) override;
    bool evaluateAndWait(std::string script, std::chrono::milliseconds bound) override;

private:
    void onMessage(const nlohmann::json& message);
    void onHelperEnded(const std::string& why);
    long sendScript(const std::string& script);
    // Scripts still waiting for their answer get none (the page is gone).
    void forgetScripts();

    WebHelper& helper_;
    Callbacks callbacks_;
    std::string path_;
    std::string pageUrlText_;
    bool loaded_ = false;
    int run_ = 0;  // the helper run that holds the page; 0: none
    long nextScript_ = 0;
    std::map<long, std::function<void(bool)>> answers_;  // by script number, for the helper's run_
    QPointer<QEventLoop> waiting_;                       // evaluateAndWait's, while it waits
};
