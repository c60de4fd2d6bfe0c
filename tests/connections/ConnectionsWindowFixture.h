/*
 * Layers the Connections window's logic over ConnectionsFixture. A fake window host reads the
 * light count from the fixture's main window, and recording buttons and operations capture what
 * the window asks for. The request, selection and window objects are built over the fixture's
 * manager, loop and set. Members are initialised in declaration order, so the memory secret store
 * is installed process-wide before any of them exist, and requests is built before selection and
 * window take it. Every operation is logged as a short string in one list, so a test compares
 * calls and their order with a single vector.
 */
#pragma once
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionsFixture.h"
#include "connections/core/ConnectOperations.h"
#include "connections/core/ConnectRequests.h"
#include "connections/window/ConnectionSelection.h"
#include "connections/window/ConnectionsWindowHost.h"
#include "connections/window/ConnectionsWindowLogic.h"
#include "core/MemorySecretStore.h"
#include "support/RecordingAlerts.h"
#include "support/ScopedProcessWide.h"

// The main window as applying the list sees it: records the tabs, the lights steps and the close.
class FakeWindowHost final : public ConnectionsWindowHost {
public:
    explicit FakeWindowHost(FakeMainWindow& lights) : lights_(lights) {}
    // Delegates to the fixture's main window, so a count set by plugLights is seen here too.
    std::int32_t nNumberOfDevices() const override { return lights_.nNumberOfDevices(); }
    void RefreshTabs() override { ++tabRefreshes; }
    void ApplyAllDevicesTo(ConnectionId id) override { addedToLights.push_back(id); }
    void UpdateConnectButton() override { ++connectButtonRefreshes; }
    void closeConnectionsWindow() override { ++closes; }

    int tabRefreshes = 0;
    int connectButtonRefreshes = 0;
    int closes = 0;
    std::vector<ConnectionId> addedToLights;

private:
    FakeMainWindow& lights_;
};

// The pane's Connect and Cancel buttons as last set (nothing before the first change).
class RecordingButtons final : public PaneButtons {
public:
    void setConnectEnabled(bool on) override { connect = on; }
    void setCancelEnabled(bool on) override { cancel = on; }
    void setResetEnabled(bool) override {}
    // Each stays empty until its first call, so a test can tell "never changed" from "set to
    // false".
    std::optional<bool> connect, cancel;
};

// The connections' services, recording each request as one word.
class RecordingOperations final : public ConnectOperations {
public:
    void setAutomaticConnection(ConnectionId id, bool on) override {
        // Logs e.g. "auto TEAMS on", using the connection's code from connectionInfo.
        calls.push_back(std::string("auto ") + code(id) + (on ? " on" : " off"));
    }
    void connectToServer(ConnectionId id) override { calls.push_back(std::string("connect ") + code(id)); }
    void disconnectFromServer(ConnectionId id) override {
        calls.push_back(std::string("disconnect ") + code(id));
    }
    // Counts each check and answers loopQuit, which starts true.
    bool eventChannelLoopWasQuit() override {
        ++loopChecks;
        return loopQuit;
    }
    void resetTeamsSession() override { calls.push_back("reset"); }
    void enableIVESAccess() override { calls.push_back("ives access"); }
    // operator[] inserts false for an id never set, so such connections report no running thread.
    bool isConnectionThreadRunning(ConnectionId id) override { return running[id]; }
    void refreshServerConnection(ConnectionId id) override {
        calls.push_back(std::string("refresh ") + code(id));
    }
    void processTeamsRefreshTokenRequest() override { calls.push_back("token"); }
    std::int64_t teamsRefreshTokenTimerInterval() override { return tokenInterval; }
    // Counts the starts only; the stop token is not used.
    void connectAndListenToDexa(std::stop_token) override { ++hubListeners; }

    static const char* code(ConnectionId id) { return connectionInfo(id).code.data(); }

    std::vector<std::string> calls;
    std::atomic<bool> loopQuit{true};
    int loopChecks = 0;
    std::map<ConnectionId, bool> running;
    std::int64_t tokenInterval = 0;
    std::atomic<int> hubListeners{0};
};

// The registry, the seven connections, the window's logic and the apply over a fake main window.
class ConnectionsWindowFixture : public ConnectionsFixture {
protected:
    ConnectionsWindowFixture()
        : host(mainWindow),
          alerts(),
          ops(std::make_shared<RecordingOperations>()),
          requests(*manager, *loop, alerts, KeyAsText),
          selection(*manager, *set, host, requests, KeyAsText),
          window(*manager, requests, selection, KeyAsText) {
        // The operations are given after construction; a test may replace them, e.g. with a
        // dispatcher.
        requests.setOperations(ops);
        // Stopping the token timer goes into the same call list, so its order relative to the
        // other calls can be checked.
        requests.setTeamsTokenTimerStop([this] { ops->calls.push_back("stop refresh"); });
    }

    // The row that carries a connection.
    int rowOf(ConnectionId id) const { return manager->GetIndexOf(id); }
    // A user's click on a row's check box (the box turns first).
    void click(ConnectionId id) {
        const int row = rowOf(id);
        // Passes the box's new state, the opposite of its current one, as a click would after
        // turning the box.
        window.onCheckBoxConnectionClicked(row, !window.isRowChecked(row));
    }
    // Checks exactly these rows.
    void checkOnly(std::initializer_list<ConnectionId> ids) {
        // Clears all seven rows first, so rows left from an earlier step do not stay checked.
        for (int r = 0; r < 7; ++r) manager->SetRowChecked(r, false);
        for (ConnectionId id : ids) manager->SetRowChecked(rowOf(id), true);
    }
    void status(ConnectionId id, const std::string& word) { set->connection(id).SetCurrentStatus(word); }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    ScopedProcessWide<SecretStore> secretsInstalled{secrets};
    FakeWindowHost host;
    RecordingAlerts alerts;
    std::shared_ptr<RecordingOperations> ops;
    ConnectRequests requests;
    ConnectionSelection selection;
    ConnectionsWindowLogic window;
};
