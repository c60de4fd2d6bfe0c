/*
 * Shows an update offer and, on Install, checks the downloaded package on a worker thread before
 * handing it to the desktop. InstallUpdate disables Install and runs the check on checker_. The
 * check's answer is posted to the main loop, where finishInstall either shows the refusal or opens
 * the package, closes the dialog and calls quit. The posted task watches alive_ through a weak
 * pointer, so an answer that arrives after the dialog is destroyed is dropped.
 */
#include "ui/UpdateDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "core/DebugLog.h"
#include "core/MainLoop.h"
#include "core/UrlOpener.h"
#include "ui/ReleaseNotesView.h"

UpdateDialog::UpdateDialog(Offer offer, const Localize& localize, MainLoop& loop, std::function<void()> quit,
                           PackageCheck check, QWidget* parent)
    : QDialog(parent),
      offer_(std::move(offer)),
      loop_(loop),
      quit_(std::move(quit)),
      check_(std::move(check)),
      label_(new QLabel(this)),
      refusal_(new QLabel(this)),
      checking_(new QLabel(this)),
      notes_(new ReleaseNotesView(this)),
      install_(new QPushButton(tr("Install"), this)),
      remind_(new QPushButton(tr("Remind me later"), this)) {
    setObjectName(QStringLiteral("updateWindow"));
    setWindowTitle(tr("Software Update"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    label_->setObjectName(QStringLiteral("updateTextLabel"));
    label_->setWordWrap(true);
    // The localized text takes %1 as the offered version and %2 as the running one.
    label_->setText(QString::fromStdString(localize("upgradeOC-available-ask-user"))
                        .arg(offer_.versionNewOfApp, offer_.oldVersion));

    refusal_->setObjectName(QStringLiteral("refusalLabel"));
    refusal_->setWordWrap(true);
    // The refusal and checking lines start hidden and are shown only by Install and its check.
    refusal_->hide();
    checking_->setObjectName(QStringLiteral("checkingLabel"));
    checking_->setText(QString::fromStdString(localize("upgradeOC-checking-package")));
    checking_->hide();

    notes_->setObjectName(QStringLiteral("releaseNotesView"));
    notes_->setMinimumSize(480, 280);
    notes_->setHtml(offer_.htmlString);

    install_->setDefault(true);
    connect(install_, &QPushButton::clicked, this, [this] { InstallUpdate(); });
    connect(remind_, &QPushButton::clicked, this, [this] { remindMeLaterAction(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remind_);
    buttons->addWidget(install_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(notes_, 1);
    layout->addWidget(refusal_);
    layout->addWidget(checking_);
    layout->addLayout(buttons);
}

// The check ends soon after the stop (gpgv is ended), so the join is short.
UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::InstallUpdate() {
    // A second call while a check runs does nothing, so only one check thread exists at a time.
    if (!install_->isEnabled()) return;  // a check is under way
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; either way it is
    // only logged, and the dialog stays as it is.
    if (!std::filesystem::is_regular_file(offer_.package, ec)) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: no package at " + offer_.package.string());
        return;
    }
    // With no check, finishInstall gets a refusal, so the package is never opened unchecked.
    if (!check_) {
        finishInstall("nothing verifies update packages");
        return;
    }
    // The file may have changed since it was downloaded: it is checked again right before it goes,
    // beside the window (gpgv may take a while), which says so meanwhile.
    install_->setEnabled(false);
    refusal_->hide();
    checking_->show();
    // The previous check has posted its answer, so this join does not wait.
    checker_ = std::jthread(
        [this, package = offer_.package, alive = std::weak_ptr<bool>(alive_)](std::stop_token stop) {
            // The stop token is the jthread's own; stop is requested when checker_ is destroyed or
            // replaced.
            std::optional<std::string> why = check_(package, stop);
            // The answer is moved into a task that runs on the main thread, the only thread that
            // touches the widgets.
            loop_.post([this, alive, why = std::move(why)] {
                // alive_ is declared after checker_, so it is destroyed first and is already
                // expired while the thread is being joined.
                if (alive.expired()) return;
                checking_->hide();
                install_->setEnabled(true);
                // Closed while the check ran: the user chose not to install now.
                if (isVisible()) finishInstall(why);
            });
        });
}

void UpdateDialog::finishInstall(const std::optional<std::string>& why) {
    if (why) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: " + offer_.package.string() + " refused: " + *why);
        refusal_->setText(tr("The update cannot be installed: %1.").arg(QString::fromStdString(*why)));
        refusal_->show();
        return;
    }
    // A package the desktop does not take is only logged: the dialog stays open with Install
    // enabled.
    if (!sharedUrlOpener().openFile(offer_.package)) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: the desktop did not open " + offer_.package.string());
        return;
    }
    // The dialog closes before quit_ runs; with an empty quit_ the application keeps running.
    close();
    if (quit_) quit_();
}

// Does the same as the window's close button; nothing else runs.
void UpdateDialog::remindMeLaterAction() { close(); }
