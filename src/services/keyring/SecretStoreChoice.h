#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/SecretStore.h"

class Alerts;

// The store for this run: the keyring when a Secret Service runs on the session bus, else an
// in-memory store whose first save tells the user once, through alerts, that sign-in values
// cannot be kept. The debug log says which store is in use. alerts must outlive the store.
std::shared_ptr<SecretStore> chooseSecretStore(Alerts& alerts,
                                               std::function<std::string(std::string_view)> localize);

// The localisation key of that alert.
inline constexpr std::string_view kNoKeyringAlertKey = "secrets-noKeyring";
