#pragma once
#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <filesystem>
#include <fstream>
#include <memory>

#include "QtTestApplication.h"
#include "app/CjabPageWiring.h"
#include "app/QtMainLoop.h"
#include "connections/CjabConnectOperations.h"
#include "connections/ConnectRequests.h"
#include "connections/ConnectionHost.h"
#include "connections/ConnectionSet.h"
#include "connections/ConnectionsFixture.h"
#include "connections/ManageConnections.h"
#include "core/ConfigurationSettings.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"

extern "C" CjabPageHost* signalcast_create_cjab_page(QObject* parent,
                                                     const CjabPageHost::Callbacks* callbacks);

// The Cisco Jabber connection, its connect requests and the page wiring over the Qt main loop,
// with a page of the test's choosing made straight from the page library.
class CjabPageFixture : public ::testing::Test {
protected:
    CjabPageFixture()
        : settings(folder.path() / "settings.json"),
          manager(settings),
          set(settings, lights, manager),
          alerts(&loop),
          requests(manager, loop, alerts, KeyAsText) {
        set.cjab().InitializeVariables();
        requests.setOperations(std::make_shared<CjabConnectOperations>(set.cjab()));
    }
    ~CjabPageFixture() override { wiring.reset(); }

    void makeWiring() {
        wiring = std::make_unique<CjabPageWiring>(
            CjabPageWiring::World{set.cjab(), manager, requests, loop, alerts, systemLog, nullptr,
                                  [this](QObject* parent, const CjabPageHost::Callbacks& callbacks) {
                                      ++pagesMade;
                                      return signalcast_create_cjab_page(parent, &callbacks);
                                  }});
    }

    // Cisco Jabber on and connected last time, with these sign-in values.
    void enableWithSignIn(const std::string& domain, const std::string& user, const std::string& password,
                          const std::string& url) {
        manager.SetEnabled(ConnectionId::Cjab, true);
        manager.SetTriedLastTime(ConnectionId::Cjab, "Yes");
        manager.SetCjabSignInValues(domain, user, password, url);
    }

    QWebEnginePage& webPage() { return *qobject_cast<QWebEnginePage*>(wiring->page()->object()); }

    // The value of a script expression in the page (empty QVariant when it does not answer).
    QVariant eval(const QString& script) {
        QVariant result;
        bool answered = false;
        webPage().runJavaScript(script, [&](const QVariant& v) {
            result = v;
            answered = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return answered; }));
        return result;
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    TempFolder folder;
    ConfigurationSettings settings;
    ManageConnections manager;
    FakeMainWindow lights;  // no light unless a test plugs one
    ConnectionSet set;
    QtMainLoop loop;
    RecordingAlerts alerts;
    RecordingSystemLog systemLog;
    ConnectRequests requests;
    std::unique_ptr<CjabPageWiring> wiring;
    int pagesMade = 0;
};
