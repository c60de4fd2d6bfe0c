#pragma once
#include <QIcon>
#include <cstdint>
#include <functional>
#include <memory>

#include "devices/LightVocabulary.h"

class Alerts;
class QMenu;
class QSystemTrayIcon;

// The application's icon in the desktop's status area (StatusNotifierItem on current desktops),
// carrying the application menu, so the running application can always be reached, with or without
// a window. Activating it does what a reopen does. Lives on the UI thread.
class StatusAreaIcon {
public:
    struct World {
        QMenu* menu;  // the application menu; must outlive the icon
        QIcon icon;
        std::function<void()> activate;
        Alerts& alerts;
        Localize localize = KeyAsText;
        std::function<std::int32_t()> numberOfLights;
        // Whether the desktop has a status area; the default asks Qt.
        std::function<bool()> available;
    };

    explicit StatusAreaIcon(World world);
    ~StatusAreaIcon();
    StatusAreaIcon(const StatusAreaIcon&) = delete;
    StatusAreaIcon& operator=(const StatusAreaIcon&) = delete;

    // The icon in the status area; null where the desktop has none.
    QSystemTrayIcon* trayIcon() const { return icon_.get(); }
    void setIcon(const QIcon& icon);

    // After start-up: where no status area offers the menu and no light is attached, the user is
    // told once what the application waits for, since it shows no window then.
    void afterLaunch();

private:
    World world_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool told_ = false;
};
