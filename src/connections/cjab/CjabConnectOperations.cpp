/*
 * Forwards the dispatcher's connect, disconnect and quit-time disconnect to the referenced
 * CjabApp; each method acts only for ConnectionId::Cjab and ignores every other id.
 */
#include "connections/cjab/CjabConnectOperations.h"

#include "connections/cjab/CjabApp.h"

void CjabConnectOperations::connectToServer(ConnectionId id) {
    if (id == ConnectionId::Cjab) cjab_.ConnectToCjabServer();
}

void CjabConnectOperations::disconnectFromServer(ConnectionId id) {
    if (id == ConnectionId::Cjab) cjab_.DisconnectFromServer();
}

void CjabConnectOperations::disconnectFromServerAtQuit(ConnectionId id) {
    if (id == ConnectionId::Cjab) cjab_.DisconnectFromServerAtQuit();
}
