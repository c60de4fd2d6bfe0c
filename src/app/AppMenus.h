#pragma once
#include <QIcon>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/MainUiHooks.h"
#include "devices/LightVocabulary.h"

class AboutDialog;
class Alerts;
class MainWindow;
class QAction;
class QMenu;

// The application menu of the main window (About, the update items, the windows, the light
// commands, the web links, Quit), the About window, and the edition's look of the main window.
// Lives on the UI thread, from after the main window was made until before it goes.
class AppMenus {
public:
    using Action = std::function<void()>;

    struct World {
        MainWindow& window;
        Alerts& alerts;
        Localize localize = KeyAsText;
        // Lights found by the last discovery.
        std::function<std::int32_t()> numberOfLights;
        // Where the application's resources live (the logo); nothing when unknown.
        std::optional<std::filesystem::path> resourceFolder;
        // The commands; an empty one leaves its item disabled.
        Action connections;
        Action devices;  // only run with a light attached
        Action nameplate;
        Action muteDevices;
        Action resetDevices;
        Action checkForUpdates;
        Action updateOptions;
        Action quit;
    };

    explicit AppMenus(World world);
    ~AppMenus();
    AppMenus(const AppMenus&) = delete;
    AppMenus& operator=(const AppMenus&) = delete;

    // The controller's entries for the Mute devices item and the edition's look, reaching them
    // through at; while at holds nothing the entries do nothing.
    static void addHooks(MainUiHooks& hooks, const std::unique_ptr<AppMenus>& at);

    QMenu* mainAppMenu() const { return menu_; }
    QAction* AboutMenu() const { return about_; }
    QAction* checkForUpdatesItem() const { return checkForUpdates_; }
    QAction* updateOptionsItem() const { return updateOptions_; }
    QAction* connectionsItem() const { return connections_; }
    QAction* devicesItem() const;
    QAction* nameplateItem() const;
    QAction* menuitemMuteDevices() const { return mute_; }
    QAction* resetDevicesItem() const { return reset_; }
    QAction* orventWebpageItem() const { return links_[0]; }
    QAction* userGuideItem() const { return links_[1]; }
    QAction* faqItem() const { return links_[2]; }
    QAction* supportCallItem() const { return links_[3]; }
    QAction* quitItem() const { return quit_; }
    // The About window opened last; null before the first opening.
    AboutDialog* aboutDialog() const { return aboutDialog_.get(); }

    // A new About window each time; the one opened before goes.
    void menuitemAbout_Clicked();
    // The Devices window with a light attached, else the "no light" alert.
    void menuitemDevices_Clicked();
    // The window title, the menu's title and "About <title>" from the localised edition title,
    // and the logo as the window's and the application's icon. The same result however often run.
    void CustomizeTessaroBuild();
    // The logo: the "tessarologo" image among the resources, or a generated stand-in.
    QIcon logo() const;

private:
    QAction* addCommand(const QString& text, const char* name, const Action& command);

    World world_;
    QMenu* menu_;
    QAction* about_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* updateOptions_ = nullptr;
    QAction* connections_ = nullptr;
    QAction* mute_ = nullptr;
    QAction* reset_ = nullptr;
    QAction* links_[4] = {};
    QAction* quit_ = nullptr;
    std::unique_ptr<AboutDialog> aboutDialog_;
};
