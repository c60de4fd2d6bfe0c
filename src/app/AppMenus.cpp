/*
 * Builds the application menu at the front of the main window's menu bar and wires each item to a
 * callback from the World it was given. An item with an empty callback is added disabled. addHooks
 * gives the UI hooks access to the mute item and the branding step through a reference to the
 * owning pointer. CustomizeTessaroBuild retitles the window, the menu and the About item, then
 * sets the logo from the resource folder or a drawn fallback.
 */
#include "app/AppMenus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <string_view>

#include "app/BuildInfo.h"
#include "app/MainWindow.h"
#include "core/Alerts.h"
#include "core/UrlOpener.h"
#include "ui/AboutDialog.h"

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

constexpr std::string_view kTitleKey = "mainUI-tesarroAppTitle";
constexpr std::string_view kLinkNotOpenedKey = "mainUI-link-not-opened";

// Stands in for the logo while the resources carry none: a green status light.
QIcon GeneratedLogo() {
    // On a transparent 64x64 pixmap the circle leaves a 6-pixel margin on each side (6+52+6).
    QPixmap image(64, 64);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 150, 0));
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    painter.end();
    return QIcon(image);
}

}  // namespace

AppMenus::AppMenus(World world) : world_(std::move(world)) {
    // Without a localize function KeyAsText is used, so later lookups never call an empty
    // function.
    if (!world_.localize) world_.localize = KeyAsText;
    MainWindow& window = world_.window;
    menu_ = new QMenu(QStringLiteral("Signalcast"), &window);
    menu_->setObjectName(QStringLiteral("mainAppMenu"));
    QMenuBar* bar = window.menuBar();
    const QList<QAction*> existing = bar->actions();
    // Inserting before the first existing menu puts this one first; on an empty bar it is
    // appended.
    bar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), menu_);

    about_ = addCommand(QObject::tr("About Signalcast"), "AboutMenu", [this] { menuitemAbout_Clicked(); });
    checkForUpdates_ =
        addCommand(QObject::tr("Check for Updates…"), "menuitemCheckForUpdates", world_.checkForUpdates);
    updateOptions_ =
        addCommand(QObject::tr("Update Options…"), "menuitemUpdateOptions", world_.updateOptions);
    menu_->addSeparator();
    connections_ = addCommand(QObject::tr("Connections…"), "menuitemConnections", world_.connections);
    menu_->addAction(window.actionDevices());
    // The Devices action belongs to the window and is only added here; a click checks for lights
    // before world_.devices runs.
    QObject::connect(window.actionDevices(), &QAction::triggered, menu_,
                     [this] { menuitemDevices_Clicked(); });
    menu_->addAction(window.actionNameplate());
    // With no nameplate callback, the window's action is disabled rather than left doing nothing.
    if (world_.nameplate)
        QObject::connect(window.actionNameplate(), &QAction::triggered, menu_, world_.nameplate);
    else
        window.actionNameplate()->setEnabled(false);
    menu_->addSeparator();
    mute_ = addCommand(QObject::tr("Mute devices"), "menuitemMuteDevices", world_.muteDevices);
    mute_->setCheckable(true);
    // Only a light with a speaker can be muted; discovery enables the item.
    mute_->setEnabled(false);
    reset_ = addCommand(QObject::tr("Reset devices"), "menuitemResetDevices", world_.resetDevices);
    menu_->addSeparator();
    const struct {
        const char* text;
        const char* name;
        std::string_view url;
    } links[] = {
        {"Signalcast Support", "openOrventWebpageLink", BuildInfo::kEditionSupportLink},
        {"User Guide", "openUserGuideLink", BuildInfo::kUserGuideLink},
        {"FAQ", "openFaqLink", BuildInfo::kFaqLink},
        {"Contact Support", "openSupportCallLink", BuildInfo::kSupportCallLink},
    };
    for (std::size_t i = 0; i < std::size(links); ++i) {
        const std::string_view url = links[i].url;
        // With no browser to take the link, the user still gets the address.
        links_[i] = addCommand(QObject::tr(links[i].text), links[i].name, [this, url] {
            if (sharedUrlOpener().openUrl(url)) return;
            (void)world_.alerts.display("Signalcast",
                                        world_.localize(kLinkNotOpenedKey) + " " + std::string(url));
        });
    }
    menu_->addSeparator();
    quit_ = addCommand(QObject::tr("Quit"), "menuitemQuit", world_.quit);
    // QuitRole lets Qt move the item to the platform's standard quit place where one exists.
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);
}

AppMenus::~AppMenus() = default;

QAction* AppMenus::addCommand(const QString& text, const char* name, const Action& command) {
    QAction* action = menu_->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (command) {
        QObject::connect(action, &QAction::triggered, menu_, command);
    } else {
        action->setEnabled(false);
    }
    return action;
}

QAction* AppMenus::devicesItem() const { return world_.window.actionDevices(); }
QAction* AppMenus::nameplateItem() const { return world_.window.actionNameplate(); }

void AppMenus::addHooks(MainUiHooks& hooks, const std::unique_ptr<AppMenus>& at) {
    // The lambdas capture the unique_ptr by reference and test it on every call, so they do
    // nothing while it is empty; the pointer object itself must outlive the hooks.
    hooks.setMuteMenuEnabled = [&at](bool enabled) {
        // The item can be enabled only when a mute callback exists, so discovery cannot enable a
        // command that does nothing.
        if (at) at->mute_->setEnabled(enabled && at->world_.muteDevices);
    };
    hooks.setMuteMenuChecked = [&at](bool checked) {
        if (at) at->mute_->setChecked(checked);
    };
    hooks.customizeEdition = [&at] {
        if (at) at->CustomizeTessaroBuild();
    };
}

void AppMenus::menuitemAbout_Clicked() {
    auto dialog = std::make_unique<AboutDialog>(
        Text(world_.localize(kTitleKey)),
        QString::fromUtf8(BuildInfo::kVersion.data(), static_cast<qsizetype>(BuildInfo::kVersion.size())),
        &world_.window);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setWindowIcon(logo());
    // Assigning destroys any earlier About dialog, so at most one is kept.
    aboutDialog_ = std::move(dialog);
    aboutDialog_->show();
    aboutDialog_->raise();
}

void AppMenus::menuitemDevices_Clicked() {
    // No count function, or a count of 0 or less, shows the no-devices alert instead of opening
    // the devices view.
    if (!world_.numberOfLights || world_.numberOfLights() <= 0) {
        (void)world_.alerts.display("Signalcast", world_.localize("mainUI-nodevicesTessaro"));
        return;
    }
    if (world_.devices) world_.devices();
}

void AppMenus::CustomizeTessaroBuild() {
    const QString title = Text(world_.localize(kTitleKey));
    MainWindow& window = world_.window;
    window.setWindowTitle(title);
    menu_->setTitle(title);
    about_->setText(QObject::tr("About %1").arg(title));
    const QIcon icon = logo();
    window.setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

QIcon AppMenus::logo() const {
    if (world_.resourceFolder) {
        // The check takes an error_code, so a missing or unreadable folder falls back to the drawn
        // logo instead of throwing.
        const std::filesystem::path file = *world_.resourceFolder / "images" / "tessarologo.png";
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            QIcon icon(QString::fromStdString(file.string()));
            if (!icon.isNull()) return icon;
        }
    }
    return GeneratedLogo();
}
