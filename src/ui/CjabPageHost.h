#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "connections/cjab/CjabPageBridge.h"
#include "connections/cjab/CjabPageScripts.h"

class QObject;

// The hosted Cisco Jabber page as the application sees it: a web page without a view that loads
// our page, runs the connection's script calls in it and decides its navigations. The web helper
// hosts it, started only while the page is needed, so a start without it maps no web engine.
// Main thread only.
class CjabPageHost : public CjabPageScripts {
public:
    struct Callbacks {
        // One system-log line per navigation (never a secret: marker URLs carry presence only).
        std::function<void(std::string_view)> systemLog;
        // A decoded report of a refused marker navigation, handed on at once; the receiver queues it.
        std::function<void(CjabPageReport)> report;
        // The main frame finished loading the page itself.
        std::function<void()> pageLoaded;
        // The page's renderer ended (crashed or was killed): the page is gone until reloadPage().
        std::function<void()> pageLost;
    };

    // Loads the page from this file, once; later calls change nothing.
    virtual void loadPage(const std::string& path) = 0;
    // Loads the page again (after it was lost); nothing before loadPage.
    virtual void reloadPage() = 0;
    // The page's URL as its navigations are compared with (empty before loadPage).
    virtual std::string pageUrl() const = 0;
    // The page as a Qt object, to be owned (deleted) by its parent.
    virtual QObject* object() = 0;
};
