#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "QtTestApplication.h"
#include "WebEngineProcesses.h"
#include "app/QtMainLoop.h"
#include "app/wiring/CjabPageWiring.h"
#include "connections/ConnectionsFixture.h"
#include "connections/cjab/CjabConnectOperations.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionHost.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/SignalIfStill.h"
#include "support/TempFolder.h"
#include "ui/CjabHelperPage.h"
#include "ui/WebHelper.h"

// The page the web helper hosts, seen from outside the application: script values asked over the
// helper's own channel, and the page's renderer.
class HelperPageProbe {
public:
    explicit HelperPageProbe(WebHelper& helper) : helper_(helper) {}
    ~HelperPageProbe() { helper_.removeListener(kUser); }
    HelperPageProbe(const HelperPageProbe&) = delete;
    HelperPageProbe& operator=(const HelperPageProbe&) = delete;

    // The value of a script expression in the page (an empty QVariant when it does not answer).
    QVariant eval(const QString& script) {
        const long id = ++evalNumber_;
        auto result = std::make_shared<std::optional<QVariant>>();
        helper_.setListener(
            kUser, {[id, result](const nlohmann::json& message) {
                        if (message.value("op", "") != "cjab-answer" || message.value("id", 0L) != id) return;
                        const QJsonDocument value =
                            QJsonDocument::fromJson(QByteArray::fromStdString(message.value("value", "")));
                        *result = value.array().at(0).toVariant();
                    },
                    {}});
        helper_.send({{"op", "cjab-eval"}, {"id", id}, {"script", script.toStdString()}});
        EXPECT_TRUE(PumpUntil([&] { return result->has_value(); }));
        return result->value_or(QVariant());
    }

    // The process id of the page's renderer (a process the helper started), or 0 (see
    // PageRendererAmong).
    qint64 rendererPid() const { return PageRendererAmong(ReadProcesses(), helper_.processId()); }

    // Kills the page's renderer; false when there is none, or it ended before the kill. The web
    // engine, not this test, reaps it, so the kill goes only to the process that is still the
    // page's renderer (see SignalIfStill).
    bool killRenderer() const {
        const qint64 renderer = rendererPid();
        return renderer > 0 && SignalIfStill(renderer, SIGKILL, [&] { return rendererPid() == renderer; });
    }
    // Kills the whole helper; false when none runs. It is this process's child, reaped only by
    // the Qt main loop, so its id is its own until the loop runs again.
    bool killHelper() const {
        const qint64 pid = helper_.processId();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }

private:
    static constexpr const char* kUser = "test";
    WebHelper& helper_;
    long evalNumber_ = 1000000000;  // far from the page's own script numbers
};

// The Cisco Jabber connection, its connect requests and the page wiring over the Qt main loop,
// with a page of the test's choosing hosted by the real web helper of this build.
class CjabPageFixture : public ::testing::Test {
protected:
    CjabPageFixture()
        : settings(folder.path() / "settings.json"),
          manager(settings),
          set(settings, lights, manager),
          alerts(&loop),
          requests(manager, loop, alerts, KeyAsText) {
        set.cjab().InitializeVariables();
        // The real web engine on a loaded machine may take longer than the product's bounds, which
        // only a page that never comes should meet.
        set.cjab().setPageBounds({kPatience, kPatience, kPatience});
        requests.setOperations(std::make_shared<CjabConnectOperations>(set.cjab()));
    }
    ~CjabPageFixture() override { wiring.reset(); }

    void makeWiring() {
        wiring = std::make_unique<CjabPageWiring>(
            CjabPageWiring::World{set.cjab(), manager, requests, loop, alerts, systemLog, nullptr,
                                  [this](QObject* parent, const CjabPageHost::Callbacks& callbacks) {
                                      ++pagesMade;
                                      return new CjabHelperPage(helper, parent, callbacks);
                                  }});
    }

    // Cisco Jabber on and connected last time, with these sign-in values.
    void enableWithSignIn(const std::string& domain, const std::string& user, const std::string& password,
                          const std::string& url) {
        manager.SetEnabled(ConnectionId::Cjab, true);
        manager.SetTriedLastTime(ConnectionId::Cjab, "Yes");
        manager.SetCjabSignInValues(domain, user, password, url);
    }

    QVariant eval(const QString& script) { return probe.eval(script); }
    // The page's URL as it is now.
    std::string currentUrl() { return eval("location.href").toString().toStdString(); }
    qint64 rendererPid() const { return probe.rendererPid(); }
    bool killRenderer() const { return probe.killRenderer(); }
    bool killHelper() const { return probe.killHelper(); }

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
    WebHelper helper{SIGNALCAST_WEB_HELPER};
    HelperPageProbe probe{helper};
    std::unique_ptr<CjabPageWiring> wiring;
    int pagesMade = 0;
};
