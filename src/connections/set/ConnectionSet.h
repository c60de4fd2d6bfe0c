#pragma once
#include <array>
#include <memory>

#include "connections/cjab/CjabApp.h"
#include "connections/core/ConnectionHost.h"
#include "connections/hub/DexaApp.h"
#include "connections/manual/ManualApp.h"
#include "connections/relay/IVESApp.h"
#include "connections/sfb/SfbApp.h"
#include "connections/teams/TeamsApp.h"
#include "connections/zoom/ZoomApp.h"
#include "devices/StatusLookSources.h"

class ConfigurationSettings;
class ManageConnections;

// The seven connections of one world, built together so each finds the others; the lights find
// them here too. The composition root installs the process-wide set (with the main window as its
// host); a test builds its own.
class ConnectionSet final : public ConnectionDirectory, public StatusLookSources {
public:
    ConnectionSet(ConfigurationSettings& settings, ConnectionHost& host, ManageConnections& manager,
                  Localize localize = KeyAsText);
    ConnectionSet(const ConnectionSet&) = delete;
    ConnectionSet& operator=(const ConnectionSet&) = delete;

    PresenceSource& connection(ConnectionId id) override;
    const StatusTableSource* tableSource(std::string_view code) const override;
    const ManualLookSource* manualSource() const override { return &manual_; }

    SfbApp& sfb() { return sfb_; }
    TeamsApp& teams() { return teams_; }
    CjabApp& cjab() { return cjab_; }
    IVESApp& ives() { return ives_; }
    DexaApp& dexa() { return dexa_; }
    ZoomApp& zoom() { return zoom_; }
    ManualApp& manual() override { return manual_; }
    TableConnection* table(ConnectionId id) override;
    // The seven, in the order of the connection table.
    std::array<PresenceSource*, kConnectionCount> all();

    // A set over the process-wide settings and registry, without lights.
    static std::shared_ptr<ConnectionSet> createShared();

private:
    ConnectionContext context_;
    SfbApp sfb_;
    TeamsApp teams_;
    CjabApp cjab_;
    IVESApp ives_;
    DexaApp dexa_;
    ZoomApp zoom_;
    ManualApp manual_;
};

ConnectionSet& sharedConnectionSet();
SfbApp& sharedSfbApp();
TeamsApp& sharedTeamsApp();
CjabApp& sharedCjabApp();
IVESApp& sharedIVESApp();
DexaApp& sharedDexaApp();
ZoomApp& sharedZoomApp();
ManualApp& sharedManualApp();
