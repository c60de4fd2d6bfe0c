/*
 * Builds the update options dialog from the stored texts. On OK it checks the typed frequency and
 * writes both options in one storeMany call. A bad frequency raises an alert and leaves the dialog
 * open. Cancel only closes.
 */
#include "ui/UpdateOptions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/Alerts.h"
#include "core/ConfigurationSettings.h"
#include "core/SettingsReaders.h"

UpdateOptions::UpdateOptions(World world, const std::optional<std::string>& enableUpdates,
                             const std::optional<std::string>& frequencyDays, QWidget* parent)
    : QDialog(parent),
      world_(std::move(world)),
      enable_(new QCheckBox(tr("Check for updates automatically"), this)),
      frequency_(new QLineEdit(this)),
      ok_(new QPushButton(tr("OK"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("updateOptionsWindow"));
    setWindowTitle(tr("Update Options"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    enable_->setObjectName(QStringLiteral("enableUpdateCheckBox"));
    // The box's state comes from SettingsReaders, which reads the stored text; no stored value is
    // passed as nullopt.
    enable_->setChecked(SettingsReaders::isAutoUpdateBoxTicked(enableUpdates));
    frequency_->setObjectName(QStringLiteral("frequencyTextBox"));
    // A missing frequency shows as an empty box.
    frequency_->setText(QString::fromStdString(frequencyDays.value_or(std::string())));
    // Typing takes digits only; a stored text of another kind still shows as it is, and the
    // confirming button refuses it.
    frequency_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), frequency_));

    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { UpdateOptionsClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelDialog(); });
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(tr("Check every"), this));
    every->addWidget(frequency_);
    every->addWidget(new QLabel(tr("days (1 to 10)"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_);
    layout->addLayout(every);
    layout->addLayout(buttons);
}

void UpdateOptions::UpdateOptionsClicked() {
    const std::string typed = frequency_->text().toStdString();
    // On an invalid text the alert is shown, nothing is stored, and the dialog stays open for
    // correction.
    if (!SettingsReaders::isValidUpdateFrequency(typed)) {
        (void)world_.alerts.display("Signalcast", world_.localize("updateOptions-invalid-number"));
        return;
    }
    // The flag is stored as "1" or "0" and the frequency as the exact typed text, e.g. "7".
    const SettingValue values[] = {
        {PlainKey::ConfigureOptionsEnableAutoUpdates, std::string(enable_->isChecked() ? "1" : "0")},
        {PlainKey::ConfigureOptionsFrequency, typed},
    };
    // Both values go in a single storeMany call, made before the dialog closes.
    world_.settings.storeMany(values);
    close();
}

// Closes without writing anything.
void UpdateOptions::CancelDialog() { close(); }
