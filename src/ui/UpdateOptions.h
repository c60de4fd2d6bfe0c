#pragma once
#include <QDialog>
#include <optional>
#include <string>

#include "devices/LightVocabulary.h"

class Alerts;
class ConfigurationSettings;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The update options: whether the automatic check runs and every how many days. Shown without a
// modal run above the other windows. Only the confirming button stores; Cancel and the window's
// close button leave the stored options as they were.
class UpdateOptions final : public QDialog {
    Q_OBJECT
public:
    struct World {
        ConfigurationSettings& settings;
        Alerts& alerts;
        Localize localize = KeyAsText;
    };

    // enableUpdates, frequencyDays: the stored options; the box is ticked only for "1".
    UpdateOptions(World world, const std::optional<std::string>& enableUpdates,
                  const std::optional<std::string>& frequencyDays, QWidget* parent = nullptr);

    // The confirming button: stores the flag and the frequency as typed when it is a whole number
    // of days from 1 to 10 and closes; otherwise alerts and stores nothing.
    void UpdateOptionsClicked();
    void CancelDialog();

    QCheckBox* enableUpdateCheckBox() const { return enable_; }
    QLineEdit* frequencyTextBox() const { return frequency_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    World world_;
    QCheckBox* enable_;
    QLineEdit* frequency_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
