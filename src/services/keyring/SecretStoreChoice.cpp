/*
 * Picks where sign-in values go: the desktop keyring when KeyringSecretStore::open succeeds, or
 * else an in-memory store. Each outcome has its own alert, posted to the main loop.
 */
#include "services/keyring/SecretStoreChoice.h"

#include <atomic>

#include "core/Alerts.h"
#include "core/DebugLog.h"
#include "core/MainLoop.h"
#include "core/MemorySecretStore.h"
#include "services/keyring/KeyringSecretStore.h"

namespace {

using Localize = std::function<std::string(std::string_view)>;

// Posts the alert with the text under key when the notice runs; fallback stands in without a
// localisation table.
std::function<void()> alertWith(Alerts& alerts, MainLoop& loop, const Localize& localize,
                                std::string_view key, const char* fallback) {
    // alerts, loop and the text behind key are referenced, not copied, so they must outlive every
    // holder of the notice. The text is made wherever the notice runs, possibly on the keyring
    // thread; only the display is posted.
    return [&alerts, &loop, localize, key, fallback] {
        std::string text = localize ? localize(key) : std::string(fallback);
        loop.post([&alerts, text = std::move(text)] { alerts.display("Signalcast", text); });
    };
}

}  // namespace

std::shared_ptr<SecretStore> chooseSecretStore(Alerts& alerts, MainLoop& loop, Localize localize,
                                               std::chrono::milliseconds answerBound) {
    std::string problem;
    // Set by the no-answer notice. giveUp runs that notice before open returns, so after a
    // time-out it already reads true below.
    auto silent = std::make_shared<std::atomic<bool>>(false);
    KeyringSecretStore::Options options;
    options.bound = answerBound;
    options.failedSave = alertWith(alerts, loop, localize, kNotStoredAlertKey,
                                   "Sign-in values could not be stored in the keyring: they are kept for "
                                   "this run only");
    options.noAnswer = [silent, told = alertWith(alerts, loop, localize, kNoAnswerAlertKey,
                                                 "The keyring did not answer: sign-in values are kept "
                                                 "for this run only")] {
        *silent = true;
        told();
    };
    if (auto keyring = KeyringSecretStore::open(&problem, std::move(options))) {
        sharedDebugLog().WriteToLogFile("SecretStore: sign-in values go to the desktop keyring");
        return keyring;
    }
    sharedDebugLog().WriteToLogFile("SecretStore: no keyring (" + problem +
                                    "); sign-in values are kept in memory for this run only");
    // A keyring that did not answer has told the user already.
    if (*silent) return MemorySecretStore::forUnansweredKeyring();
    // The keyring is absent or could not be opened, so the memory store is handed a notice that
    // posts the no-keyring alert.
    return std::make_shared<MemorySecretStore>(
        alertWith(alerts, loop, localize, kNoKeyringAlertKey,
                  "Sign-in values cannot be stored: no keyring is running"));
}
