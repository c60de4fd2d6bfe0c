#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The About window: the application's name and version. Shown without a modal run above the
// window it belongs to; each opening makes a new one.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QString& name, const QString& version, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLabel* name_;
    QLabel* version_;
    QPushButton* ok_;
};
