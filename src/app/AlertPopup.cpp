#include "app/AlertPopup.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {
// The title as the box's window title and main text, the message as its informative text.
void fill(QMessageBox& box, const std::string& title, const std::string& message, QMessageBox::Icon icon) {
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(title));
    box.setInformativeText(QString::fromStdString(message));
    box.setIcon(icon);
}
}  // namespace

int AlertPopup::display(std::string_view title, std::string_view message) {
    const std::string titleText(title);
    const std::string messageText(message);
    // The response is read inside the same main-thread call, so a second caller's alert cannot
    // overwrite it first.
    int response = 0;
    loop_.runSync([&] {
        displayAlert(titleText, messageText);
        response = nResult_.load();
    });
    return response;
}

bool AlertPopup::ask(std::string_view title, std::string_view question) {
    const std::string titleText(title);
    const std::string questionText(question);
    bool yes = false;
    loop_.runSync([&] {
        QMessageBox box;
        fill(box, titleText, questionText, QMessageBox::Question);
        QPushButton* yesButton = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        QPushButton* noButton = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(noButton);
        box.setEscapeButton(noButton);
        box.exec();
        yes = box.clickedButton() == yesButton;
    });
    return yes;
}

void AlertPopup::displayAlert(const std::string& title, const std::string& message) {
    QMessageBox box;
    fill(box, title, message, QMessageBox::Information);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // OK is the only way out (closing the box counts as OK too, it is the escape button).
    nResult_.store(kResponseOk);
}

Alerts& sharedAlertPopup() { return sharedAlerts(); }
