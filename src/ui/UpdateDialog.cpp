#include "ui/UpdateDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "core/DebugLog.h"
#include "core/UrlOpener.h"
#include "ui/ReleaseNotesView.h"

UpdateDialog::UpdateDialog(Offer offer, const Localize& localize, std::function<void()> quit,
                           PackageCheck check, QWidget* parent)
    : QDialog(parent),
      offer_(std::move(offer)),
      quit_(std::move(quit)),
      check_(std::move(check)),
      label_(new QLabel(this)),
      refusal_(new QLabel(this)),
      notes_(new ReleaseNotesView(this)),
      install_(new QPushButton(tr("Install"), this)),
      remind_(new QPushButton(tr("Remind me later"), this)) {
    setObjectName(QStringLiteral("updateWindow"));
    setWindowTitle(tr("Software Update"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    label_->setObjectName(QStringLiteral("updateTextLabel"));
    label_->setWordWrap(true);
    label_->setText(QString::fromStdString(localize("upgradeOC-available-ask-user"))
                        .arg(offer_.versionNewOfApp, offer_.oldVersion));

    refusal_->setObjectName(QStringLiteral("refusalLabel"));
    refusal_->setWordWrap(true);
    refusal_->hide();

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
    layout->addLayout(buttons);
}

void UpdateDialog::InstallUpdate() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(offer_.package, ec)) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: no package at " + offer_.package.string());
        return;
    }
    // The file may have changed since it was downloaded: it is checked again right before it goes.
    const std::optional<std::string> why =
        check_ ? check_(offer_.package) : std::optional<std::string>("nothing verifies update packages");
    if (why) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: " + offer_.package.string() + " refused: " + *why);
        refusal_->setText(tr("The update cannot be installed: %1.").arg(QString::fromStdString(*why)));
        refusal_->show();
        return;
    }
    if (!sharedUrlOpener().openFile(offer_.package)) {
        sharedDebugLog().WriteToLogFile("UpdateDialog: the desktop did not open " + offer_.package.string());
        return;
    }
    close();
    if (quit_) quit_();
}

void UpdateDialog::remindMeLaterAction() { close(); }
