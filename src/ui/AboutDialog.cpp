#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(const QString& name, const QString& version, QWidget* parent)
    : QDialog(parent),
      name_(new QLabel(name, this)),
      version_(new QLabel(tr("Version %1").arg(version), this)) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(name);
    setModal(false);
    QFont big = name_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name_->setFont(big);
    name_->setAlignment(Qt::AlignCenter);
    version_->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(version_);
    layout->addWidget(buttons);
}
