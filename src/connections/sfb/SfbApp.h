/*
 * The Sfb table connection, built from kSfbProfile and the set's shared context.
 */
#pragma once
#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"

class SfbApp final : public TableConnection {
public:
    explicit SfbApp(ConnectionContext& context) : TableConnection(kSfbProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Sfb, sfb)
};
