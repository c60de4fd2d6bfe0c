#pragma once
#include "connections/core/ConnectOperations.h"

class CjabApp;

// The Cisco Jabber entry of the connect dispatcher: connect and disconnect go to the connection's
// page sign-in.
class CjabConnectOperations final : public ConnectOperations {
public:
    explicit CjabConnectOperations(CjabApp& cjab) : cjab_(cjab) {}

    void connectToServer(ConnectionId id) override;
    void disconnectFromServer(ConnectionId id) override;
    void disconnectFromServerAtQuit(ConnectionId id) override;

private:
    CjabApp& cjab_;
};
