#pragma once
#include "connections/core/TableConnection.h"
#include "connections/core/TableConnectionNames.h"

// Shows a status only while the relay client is connected; switching off forgets the relay.
class IVESApp final : public TableConnection {
public:
    explicit IVESApp(ConnectionContext& context) : TableConnection(kIVESProfile, context) {}
    SIGNALCAST_TABLE_CONNECTION_NAMES(IVES, ives)

protected:
    bool mayShowStatus() const override;
    void classBeforeDisable() override;
};
