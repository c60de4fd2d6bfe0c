/*
 * Shows a tray icon with the application menu when the desktop has a status area, and turns clicks
 * on it into the activate callback. Without a status area no icon is made, and afterLaunch instead
 * alerts the user once if no light is attached.
 */
#include "app/StatusAreaIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "core/Alerts.h"

StatusAreaIcon::StatusAreaIcon(World world) : world_(std::move(world)) {
    // A missing localize function falls back to showing the key as text.
    if (!world_.localize) world_.localize = KeyAsText;
    const bool available = world_.available ? world_.available() : QSystemTrayIcon::isSystemTrayAvailable();
    // Without a status area, icon_ stays null, and afterLaunch relies on that.
    if (!available) return;
    icon_ = std::make_unique<QSystemTrayIcon>(world_.icon);
    icon_->setObjectName(QStringLiteral("statusAreaIcon"));
    icon_->setToolTip(QStringLiteral("Signalcast"));
    icon_->setContextMenu(world_.menu);
    // The lambda captures this, and its connection ends when icon_, which this object owns, is
    // destroyed.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The menu opens on its own; a click or double click reopens.
                         if (reason == QSystemTrayIcon::Context) return;
                         if (world_.activate) world_.activate();
                     });
    icon_->show();
}

StatusAreaIcon::~StatusAreaIcon() = default;

void StatusAreaIcon::setIcon(const QIcon& icon) {
    world_.icon = icon;
    if (icon_) icon_->setIcon(icon);
}

void StatusAreaIcon::afterLaunch() {
    // With an icon, no alert ever comes. Without one, an alert comes once, when numberOfLights is
    // unset or answers 0. An answer of 2 stays silent.
    if (icon_ || told_) return;
    if (world_.numberOfLights && world_.numberOfLights() > 0) return;
    told_ = true;
    (void)world_.alerts.display("Signalcast", world_.localize("mainUI-nodevicesTessaro"));
}
