#pragma once
#include "connections/ForwardingConnectOperations.h"

class CjabApp;

// The Cisco Jabber entries of the connections' operations: connect and disconnect go to the
// connection's page sign-in; every other entry is left to the operations it wraps.
class CjabConnectOperations final : public ForwardingConnectOperations {
public:
    CjabConnectOperations(std::shared_ptr<ConnectOperations> next, CjabApp& cjab)
        : ForwardingConnectOperations(std::move(next)), cjab_(cjab) {}

    void connectToServer(ConnectionId id) override;
    void disconnectFromServer(ConnectionId id) override;

private:
    CjabApp& cjab_;
};
