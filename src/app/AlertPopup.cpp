#include "app/AlertPopup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace {

// The window the user is working in, if any: the box belongs to it, so the window manager shows
// it in front of that window even when the window stays on top of the others.
QWidget* WindowInUse() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    return active && active->windowType() != Qt::Popup ? active : nullptr;
}

// Every alert and question looks alike: the title (the program's name) in the title bar only, the
// message as the text, and the icon of its kind. On the heap and watched by the caller: the window
// it belongs to may go (and take the box along) while it shows.
QPointer<QMessageBox> MakeBox(const std::string& title, const std::string& message, QMessageBox::Icon icon) {
    QPointer<QMessageBox> box = new QMessageBox(WindowInUse());
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(message));
    box->setIcon(icon);
    return box;
}

}  // namespace

int AlertPopup::show(std::string_view title, std::string_view message, Kind kind) {
    const std::string titleText(title);
    const std::string messageText(message);
    // The response is read inside the same main-thread call, so a second caller's alert cannot
    // overwrite it first.
    int response = 0;
    loop_.runSync([&] {
        displayAlert(titleText, messageText, kind);
        response = nResult_.load();
    });
    return response;
}

bool AlertPopup::ask(std::string_view title, std::string_view question) {
    const std::string titleText(title);
    const std::string questionText(question);
    bool yes = false;
    loop_.runSync([&] {
        QPointer<QMessageBox> box = MakeBox(titleText, questionText, QMessageBox::Question);
        QPushButton* yesButton = box->addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        QPushButton* noButton = box->addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box->setDefaultButton(noButton);
        box->setEscapeButton(noButton);
        box->exec();
        // A box that went with its window was not answered: No.
        yes = box && box->clickedButton() == yesButton;
        delete box.data();
    });
    return yes;
}

void AlertPopup::displayAlert(const std::string& title, const std::string& message, Kind kind) {
    QPointer<QMessageBox> box =
        MakeBox(title, message, kind == Kind::Notice ? QMessageBox::Information : QMessageBox::Warning);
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
