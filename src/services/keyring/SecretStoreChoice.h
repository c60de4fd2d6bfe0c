#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/SecretStore.h"
#include "services/keyring/KeyringSecretStore.h"

class Alerts;
class MainLoop;

// The store for this run: the keyring when a Secret Service runs on the session bus, else an
// in-memory store whose first save tells the user once, through alerts, that sign-in values
// cannot be kept. A keyring that answers but fails to store a value tells the user once too, at
// that first failure. A keyring that does not answer in time tells the user once, at once, and
// counts as no keyring for the rest of the run. The alerts are posted to loop, so no save waits for the user
// (savers may hold the settings lock). The debug log says which store is in use. alerts and loop must outlive
// the store. answerBound: how long a caller waits for the keyring (tests lengthen it).
std::shared_ptr<SecretStore> chooseSecretStore(
    Alerts& alerts, MainLoop& loop, std::function<std::string(std::string_view)> localize,
    std::chrono::milliseconds answerBound = KeyringSecretStore::kAnswerBound);

// The localisation keys of those alerts.
inline constexpr std::string_view kNoKeyringAlertKey = "secrets-noKeyring";
inline constexpr std::string_view kNotStoredAlertKey = "secrets-notStored";
inline constexpr std::string_view kNoAnswerAlertKey = "secrets-noAnswer";
