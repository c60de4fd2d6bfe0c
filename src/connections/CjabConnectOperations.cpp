/*
 * Routes connect and disconnect for the Cjab connection to CjabApp's page sign-in, and passes
 * every other connection's request on to the wrapped operations.
 */
#include "connections/CjabConnectOperations.h"

#include "connections/CjabApp.h"

void CjabConnectOperations::connectToServer(ConnectionId id) {
    if (id == ConnectionId::Cjab) {
        cjab_.ConnectToCjabServer();
    } else {
        ForwardingConnectOperations::connectToServer(id);
    }
}

void CjabConnectOperations::disconnectFromServer(ConnectionId id) {
    if (id == ConnectionId::Cjab) {
        cjab_.DisconnectFromServer();
    } else {
        ForwardingConnectOperations::disconnectFromServer(id);
    }
}
