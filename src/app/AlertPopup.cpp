#include "app/AlertPopup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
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

// The window the user is working in, if any: the alert belongs to it, so the window manager shows
// it in front of that window even when the window stays on top of the others.
QWidget* WindowInUse() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    return active && active->windowType() != Qt::Popup ? active : nullptr;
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
        QPointer<QMessageBox> box = new QMessageBox(WindowInUse());
        fill(*box, titleText, questionText, QMessageBox::Question);
        QPushButton* yesButton = box->addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        QPushButton* noButton = box->addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box->setDefaultButton(noButton);
        box->setEscapeButton(noButton);
        box->exec();
        // A box that went with its window is a No.
        yes = box && box->clickedButton() == yesButton;
        delete box.data();
    });
    return yes;
}

void AlertPopup::displayAlert(const std::string& title, const std::string& message) {
    // On the heap and watched: the window it belongs to may go (and take the box along) while it shows.
    QPointer<QMessageBox> box = new QMessageBox(WindowInUse());
    fill(*box, title, message, QMessageBox::Information);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
    delete box.data();
    // OK is the only way out (closing the box counts as OK too, it is the escape button; so does a
    // box that went with its window).
    nResult_.store(kResponseOk);
}

Alerts& sharedAlertPopup() { return sharedAlerts(); }
