/*
 * Declares the headset hub connection: a table connection on kDexaProfile that exposes the
 * Dexa-named forwarders.
 */
#pragma once
#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"

class DexaApp final : public TableConnection {
public:
    explicit DexaApp(ConnectionContext& context) : TableConnection(kDexaProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Dexa, Dexa)
};
