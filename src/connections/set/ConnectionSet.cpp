/*
 * Builds the seven connections of one set over a single context that names the set itself as their
 * directory, and answers lookups by connection id or code. Manual is the only connection without a
 * status table, so an id lookup that finds no table falls back to it. The free functions reach
 * each connection through the process-wide set.
 */
#include "connections/set/ConnectionSet.h"

#include "connections/core/ManageConnections.h"
#include "core/ConfigurationSettings.h"
#include "core/ProcessWide.h"

ConnectionSet::ConnectionSet(ConfigurationSettings& settings, ConnectionHost& host,
                             ManageConnections& manager, Localize localize)
    : context_{settings, host, manager, *this, localize ? std::move(localize) : Localize(KeyAsText)},
      sfb_(context_),
      teams_(context_),
      cjab_(context_),
      ives_(context_),
      dexa_(context_),
      zoom_(context_),
      manual_(context_) {}

PresenceSource& ConnectionSet::connection(ConnectionId id) {
    if (TableConnection* t = table(id)) return *t;
    return manual_;
}

TableConnection* ConnectionSet::table(ConnectionId id) {
    switch (id) {
        case ConnectionId::Sfb:
            return &sfb_;
        case ConnectionId::Teams:
            return &teams_;
        case ConnectionId::Cjab:
            return &cjab_;
        case ConnectionId::IVES:
            return &ives_;
        case ConnectionId::Dexa:
            return &dexa_;
        case ConnectionId::Zoom:
            return &zoom_;
        case ConnectionId::Manual:
            return nullptr;
    }
    // Reached only for a value outside the enumerators; connection() then answers with the manual
    // connection.
    return nullptr;
}

const StatusTableSource* ConnectionSet::tableSource(std::string_view code) const {
    const auto id = connectionOfCode(code);
    if (!id) return nullptr;
    // A code that names no connection, or names Manual, gives null; table() is non-const in
    // signature only, and its result leaves here as a pointer to const.
    return const_cast<ConnectionSet*>(this)->table(*id);
}

std::array<PresenceSource*, kConnectionCount> ConnectionSet::all() {
    // Teams comes before Sfb here, unlike the member order.
    return {&teams_, &sfb_, &cjab_, &ives_, &dexa_, &zoom_, &manual_};
}

std::shared_ptr<ConnectionSet> ConnectionSet::createShared() {
    static NoLightsHost noLights;
    return std::make_shared<ConnectionSet>(sharedConfigurationSettings(), noLights,
                                           sharedManageConnections());
}

ConnectionSet& sharedConnectionSet() { return ProcessWide<ConnectionSet>::get(); }
SfbApp& sharedSfbApp() { return sharedConnectionSet().sfb(); }
TeamsApp& sharedTeamsApp() { return sharedConnectionSet().teams(); }
CjabApp& sharedCjabApp() { return sharedConnectionSet().cjab(); }
IVESApp& sharedIVESApp() { return sharedConnectionSet().ives(); }
DexaApp& sharedDexaApp() { return sharedConnectionSet().dexa(); }
ZoomApp& sharedZoomApp() { return sharedConnectionSet().zoom(); }
ManualApp& sharedManualApp() { return sharedConnectionSet().manual(); }
