/*
 * Status shows only while the manager marks the relay connected; disabling clears that mark.
 */
#include "connections/relay/IVESApp.h"

#include "connections/core/ManageConnections.h"

bool IVESApp::mayShowStatus() const { return context_.manager.biVESConnectedNow(); }

void IVESApp::classBeforeDisable() {
    context_.manager.setBiVESDisconnectIssued(true);
    context_.manager.setBiVESConnectedNow(false);
}
