/*
 * The Teams connection: a table connection built from the Teams profile and the given connection
 * context.
 */
#pragma once
#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"

class TeamsApp final : public TableConnection {
public:
    explicit TeamsApp(ConnectionContext& context) : TableConnection(kTeamsProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(Teams, teams)
};
