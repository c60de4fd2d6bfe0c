#pragma once
#include <QLineEdit>

// A text field that reports a click in it and a Tab into it with textFieldClicked, so the
// window can show the field's help.
class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}

Q_SIGNALS:
    void textFieldClicked(QLineEdit* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// The same for a password: the text is not shown.
class CustomSecureTextField final : public CustomTextField {
    Q_OBJECT
public:
    explicit CustomSecureTextField(QWidget* parent = nullptr) : CustomTextField(parent) {
        setEchoMode(QLineEdit::Password);
    }
};
