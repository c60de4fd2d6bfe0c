/*
 * Supplies the in-memory store as the default instance and the process-wide accessor through
 * ProcessWide.
 */
#include "core/SecretStore.h"

#include "core/MemorySecretStore.h"
#include "core/ProcessWide.h"

std::shared_ptr<SecretStore> SecretStore::createShared() { return std::make_shared<MemorySecretStore>(); }

SecretStore& sharedSecretStore() { return ProcessWide<SecretStore>::get(); }
