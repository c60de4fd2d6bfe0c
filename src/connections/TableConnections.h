/*
 * Declares the table connection classes that add little beyond their profile: each hands its
 * ConnectionProfile to TableConnection and gets its names from SIGNALCAST_TABLE_CONNECTION_NAMES.
 * IVESApp alone overrides two hooks, mayShowStatus and classBeforeDisable.
 */
#pragma once
#include "connections/CjabApp.h"
#include "connections/TableConnection.h"
#include "connections/TableConnectionNames.h"
#include "connections/ZoomApp.h"

class SfbApp final : public TableConnection {
public:
    explicit SfbApp(ConnectionContext& context) : TableConnection(kSfbProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Sfb, sfb)
};

class TeamsApp final : public TableConnection {
public:
    explicit TeamsApp(ConnectionContext& context) : TableConnection(kTeamsProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Teams, teams)
};

// Shows a status only while the relay client is connected; switching off forgets the relay.
class IVESApp final : public TableConnection {
public:
    explicit IVESApp(ConnectionContext& context) : TableConnection(kIVESProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(IVES, ives)

protected:
    bool mayShowStatus() const override;
    void classBeforeDisable() override;
};

class DexaApp final : public TableConnection {
public:
    explicit DexaApp(ConnectionContext& context) : TableConnection(kDexaProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Dexa, Dexa)
};
