/*
 * Builds the About window: the name in large bold type above the version line, with an OK button
 * at the right that accepts the dialog.
 */
#include "ui/AboutDialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The labels and the button are parented to the dialog when created, so Qt deletes them with it;
// the layouts built below do not change that.
AboutDialog::AboutDialog(const QString& name, const QString& version, QWidget* parent)
    : QDialog(parent),
      name_(new QLabel(name, this)),
      version_(new QLabel(tr("Version %1").arg(version), this)),
      ok_(new QPushButton(tr("OK"), this)) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(name);
    setModal(false);
    QFont big = name_->font();
    // 1.6 times the label's own point size: a 10 pt font becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name_->setFont(big);
    name_->setAlignment(Qt::AlignCenter);
    version_->setAlignment(Qt::AlignCenter);
    // The plain "OK" of the program's other windows, at the right.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(version_);
    layout->addLayout(buttons);
}
