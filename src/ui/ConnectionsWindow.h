#pragma once
#include <QWidget>
#include <array>

#include "connections/window/ConnectionsWindowLogic.h"

class ColorButton;
class CustomTextField;
class FilledView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Connections window: seven rows of check boxes in priority order beside a details pane. It
// shows the state of its ConnectionsWindowLogic and forwards the user's clicks, typing and closing
// to it; the logic must outlive the window. The program closes it with hide(), which keeps the
// selection; the user's close puts the selection back.
class ConnectionsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionsWindow(ConnectionsWindowLogic& logic, QWidget* parent = nullptr);
    ~ConnectionsWindow() override;

    QCheckBox* checkBoxConnection(int row) const;
    QLineEdit* signInField(SignInField field) const;
    QLabel* textFieldConnectionDetailsTitle() const { return title_; }
    QLabel* textFieldConnectionDetailsMessage() const { return message_; }
    QLabel* textFieldEnabled() const { return enabled_; }
    QPushButton* buttonConnect() const;
    QPushButton* buttonCancelConnect() const;
    QPushButton* buttonReset() const;
    QPushButton* buttonOk() const;
    FilledView* boxConnectionBox() const { return pane_; }
    FilledView* rowBox(int row) const;

    // Shows the logic's state again (also after changes made from code).
    void showState();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window as its close box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    ConnectionsWindowLogic& logic_;
    FilledView* pane_;
    std::array<FilledView*, kConnectionCount> rowBoxes_{};
    std::array<QCheckBox*, kConnectionCount> rows_{};
    std::array<CustomTextField*, kSignInFieldCount> fields_{};
    std::array<QLabel*, kSignInFieldCount> fieldLabels_{};
    QLabel* title_;
    QLabel* message_;
    QLabel* enabled_;
    ColorButton* connect_;
    ColorButton* cancel_;
    ColorButton* reset_;
    ColorButton* ok_;
};
