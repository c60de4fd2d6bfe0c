#pragma once
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/MainUiHooks.h"
#include "devices/LightVocabulary.h"

class Alerts;
class ConfigurationSettings;
class MainLoop;
class UpdateDialog;
class UpdateOptions;

// The update dialog and the update options window of the running application: one of each is
// kept, and opening another replaces it; a closed update dialog goes at once. Lives on the UI thread, from
// after the main window was made until before it goes.
class UpdateWindows {
public:
    struct World {
        ConfigurationSettings& settings;
        Alerts& alerts;
        MainLoop& loop;
        Localize localize = KeyAsText;
        // The application's usual quit sequence (after Install).
        std::function<void()> quit;
        // Whether a package may go to the installer (see UpdateDialog).
        std::function<std::optional<std::string>(const std::filesystem::path&, std::stop_token)>
            checkPackage = nullptr;
    };

    explicit UpdateWindows(World world);
    ~UpdateWindows();
    UpdateWindows(const UpdateWindows&) = delete;
    UpdateWindows& operator=(const UpdateWindows&) = delete;

    // The controller's entries for these windows, reaching them through at; while at holds
    // nothing the entries do nothing.
    static void addHooks(MainUiHooks& hooks, const std::unique_ptr<UpdateWindows>& at);

    void PromptUserToInstallUpdate(const UpdateOffer& offer);
    void OpenUpdateOptions(const std::optional<std::string>& enableUpdates,
                           const std::optional<std::string>& frequencyDays);

    // The windows opened last; null before the first opening (and once the update dialog closed).
    UpdateDialog* updateDialog() const { return updateDialog_.get(); }
    UpdateOptions* updateOptionDialog() const { return updateOptionDialog_.get(); }

private:
    World world_;
    std::unique_ptr<UpdateDialog> updateDialog_;
    std::unique_ptr<UpdateOptions> updateOptionDialog_;
};
