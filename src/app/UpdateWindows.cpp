/*
 * Builds and holds the update dialog and the update options window, each in a unique_ptr, so
 * opening one again destroys the earlier window. The hooks reach the object through a caller's
 * unique_ptr, checked on every call.
 */
#include "app/UpdateWindows.h"

#include "ui/BringToFront.h"
#include "ui/UpdateDialog.h"
#include "ui/UpdateOptions.h"

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

UpdateWindows::UpdateWindows(World world) : world_(std::move(world)) {}

UpdateWindows::~UpdateWindows() = default;

void UpdateWindows::addHooks(MainUiHooks& hooks, const std::unique_ptr<UpdateWindows>& at) {
    // at is captured by reference, so that unique_ptr must outlive the hooks; it may be empty or
    // refilled between calls.
    hooks.promptUserToInstallUpdate = [&at](const UpdateOffer& offer) {
        if (at) at->PromptUserToInstallUpdate(offer);
    };
    hooks.openUpdateOptions = [&at](const std::optional<std::string>& enable,
                                    const std::optional<std::string>& days) {
        if (at) at->OpenUpdateOptions(enable, days);
    };
}

void UpdateWindows::PromptUserToInstallUpdate(const UpdateOffer& offer) {
    updateDialog_ = std::make_unique<UpdateDialog>(
        UpdateDialog::Offer{Text(offer.versionNewOfApp), Text(offer.oldVersion), Text(offer.htmlString),
                            offer.package},
        world_.localize, world_.loop, world_.quit, world_.checkPackage);
    // Closed, it goes at once: its web page's helper process runs only while the offer is shown.
    UpdateDialog* dialog = updateDialog_.get();
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
        // Release rather than reset, because the dialog is still emitting its signal: deleteLater
        // frees it once control is back in the event loop. A newer dialog that has since replaced
        // it stays held.
        if (updateDialog_.get() == dialog) (void)updateDialog_.release();
        dialog->deleteLater();
    });
    BringToFront(*updateDialog_);
}

void UpdateWindows::OpenUpdateOptions(const std::optional<std::string>& enableUpdates,
                                      const std::optional<std::string>& frequencyDays) {
    updateOptionDialog_ = std::make_unique<UpdateOptions>(
        UpdateOptions::World{world_.settings, world_.alerts, world_.localize}, enableUpdates, frequencyDays);
    BringToFront(*updateOptionDialog_);
}
