/*
 * Declares the Devices window. Its accessors hand out the controls the constructor creates as
 * children of the window. showControls is private; it runs from the constructor and from the
 * logic's controls-changed callback.
 */
#pragma once
#include <QWidget>

class Manage_Devices;
class QComboBox;
class QLabel;
class QPushButton;

// The Devices window: shows the controls of its Manage_Devices logic and forwards the user's
// actions to it. The logic must outlive the window.
class DevicesWindow final : public QWidget {
    Q_OBJECT
public:
    explicit DevicesWindow(Manage_Devices& logic, QWidget* parent = nullptr);
    ~DevicesWindow() override;

    QComboBox* comboboxDeviceList() const { return comboboxDeviceList_; }
    QLabel* textFieldDeviceName() const { return textFieldDeviceName_; }
    QLabel* textFieldProductId() const { return textFieldProductId_; }
    QLabel* labelDiagMessage() const { return labelDiagMessage_; }
    QPushButton* buttonRunDiagnostics() const { return buttonRunDiagnostics_; }
    QPushButton* buttonConfigureNameplate() const { return buttonConfigureNameplate_; }
    QPushButton* buttonOk() const { return buttonOk_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showControls();

    // A reference, not an owner: the constructor registers a callback in this logic and the
    // destructor clears it.
    Manage_Devices& logic_;
    QComboBox* comboboxDeviceList_;
    QLabel* textFieldDeviceName_;
    QLabel* textFieldProductId_;
    QLabel* labelDiagMessage_;
    QPushButton* buttonRunDiagnostics_;
    QPushButton* buttonConfigureNameplate_;
    QPushButton* buttonOk_;
};
