/*
 * Declares the nameplate window. It holds a reference to its logic and plain pointers to child
 * widgets, which it owns through Qt parenting.
 */
#pragma once
#include <QWidget>

class ConfigureNameplateWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The nameplate window: shows the controls of its ConfigureNameplateWindow logic and forwards the
// user's actions to it. The logic must outlive the window.
class NameplateWindow final : public QWidget {
    Q_OBJECT
public:
    explicit NameplateWindow(ConfigureNameplateWindow& logic, QWidget* parent = nullptr);
    ~NameplateWindow() override;

    // The accessors give out the widgets under the names of the matching fields of the logic's
    // Controls.
    QCheckBox* buttonCheckBoxNameplateDisplayTextEnabled() const { return showText_; }
    QLineEdit* textFieldNameplateDisplayText() const { return typedText_; }
    QComboBox* comboboxNameplateTextFontType() const { return fontType_; }
    QComboBox* comboboxNameplateTextFontSize() const { return fontSize_; }
    QCheckBox* checkboxFlipName() const { return flip_; }
    QRadioButton* syncNameRadioButton() const { return radios_[0]; }
    QRadioButton* macOSNameRadioButton() const { return radios_[1]; }
    QRadioButton* manualRadioButton() const { return radios_[2]; }
    QPushButton* buttonOk() const { return buttonOk_; }

private:
    void showControls();

    ConfigureNameplateWindow& logic_;
    QCheckBox* showText_;
    QLineEdit* typedText_;
    QComboBox* fontType_;
    QComboBox* fontSize_;
    QCheckBox* flip_;
    // Indexed by the tag sent to nameplateOption_Clicked: 0 for syncNameRadioButton, 1 for
    // macOSNameRadioButton, 2 for manualRadioButton.
    QRadioButton* radios_[3];
    QPushButton* buttonOk_;
};
