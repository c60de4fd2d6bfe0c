#include "services/keyring/SecretStoreChoice.h"

#include "core/Alerts.h"
#include "core/DebugLog.h"
#include "core/MemorySecretStore.h"
#include "services/keyring/KeyringSecretStore.h"

std::shared_ptr<SecretStore> chooseSecretStore(Alerts& alerts,
                                               std::function<std::string(std::string_view)> localize) {
    std::string problem;
    if (auto keyring = KeyringSecretStore::open(&problem)) {
        sharedDebugLog().WriteToLogFile("SecretStore: sign-in values are kept in the desktop keyring");
        return keyring;
    }
    sharedDebugLog().WriteToLogFile("SecretStore: no keyring (" + problem +
                                    "); sign-in values are kept in memory for this run only");
    return std::make_shared<MemorySecretStore>([&alerts, localize = std::move(localize)] {
        const std::string text = localize
                                     ? localize(kNoKeyringAlertKey)
                                     : std::string("sign-in values cannot be stored: no keyring is running");
        alerts.display("Signalcast", text);
    });
}
