#include "app/AlertPopup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>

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

namespace {

// The window the user is working in, if any: the alert belongs to it, so the window manager shows
// it in front of that window even when the window stays on top of the others.
QWidget* WindowInUse() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    return active && active->windowType() != Qt::Popup ? active : nullptr;
}

}  // namespace

void AlertPopup::displayAlert(const std::string& title, const std::string& message, Kind kind) {
    // On the heap and watched: the window it belongs to may go (and take the box along) while it shows.
    QPointer<QMessageBox> box = new QMessageBox(WindowInUse());
    // The title names the program; the title bar says that already, so the message is the text.
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(message));
    box->setIcon(kind == Kind::Notice ? QMessageBox::Information : QMessageBox::Warning);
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
