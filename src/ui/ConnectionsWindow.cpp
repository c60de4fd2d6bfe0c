#include "ui/ConnectionsWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The highlighted row and the pane are drawn in light grey, other rows white.
const char* kHighlightStyle = "QFrame#row { background: rgb(240, 240, 240); }";
const char* kRowStyle = "QFrame#row { background: white; }";

QString Qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ConnectionsWindow::ConnectionsWindow(ConnectionsWindowLogic& logic, QWidget* parent)
    : QWidget(parent),
      logic_(logic),
      title_(new QLabel(this)),
      message_(new QLabel(this)),
      enabled_(new QLabel(this)),
      connect_(new QPushButton(Qs(logic.localize()(ConnectionsWindowLogic::kButtonKeys.connect)), this)),
      cancel_(new QPushButton(Qs(logic.localize()(ConnectionsWindowLogic::kButtonKeys.cancel)), this)),
      reset_(new QPushButton(Qs(logic.localize()(ConnectionsWindowLogic::kButtonKeys.reset)), this)),
      ok_(new QPushButton(Qs(logic.localize()(ConnectionsWindowLogic::kButtonKeys.ok)), this)) {
    setWindowTitle(tr("Connections"));
    auto* list = new QVBoxLayout;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        rowBoxes_[row] = new QFrame(this);
        rowBoxes_[row]->setObjectName("row");
        rowBoxes_[row]->setAutoFillBackground(true);
        auto* rowLayout = new QHBoxLayout(rowBoxes_[row]);
        rows_[row] = new QCheckBox(rowBoxes_[row]);
        rowLayout->addWidget(rows_[row]);
        list->addWidget(rowBoxes_[row]);
        connect(rows_[row], &QCheckBox::clicked, this, [this, row](bool checked) {
            logic_.onCheckBoxConnectionClicked(static_cast<int>(row), checked);
        });
    }
    list->addStretch();

    auto* pane = new QGridLayout;
    title_->setWordWrap(true);
    message_->setWordWrap(true);
    pane->addWidget(title_, 0, 0, 1, 2);
    pane->addWidget(message_, 1, 0, 1, 2);
    pane->addWidget(new QLabel(tr("Enabled"), this), 2, 0);
    pane->addWidget(enabled_, 2, 1);
    const char* labels[] = {"Domain", "Username", "Password", "Http Binding Url"};
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        fieldLabels_[f] = new QLabel(tr(labels[f]), this);
        fields_[f] = new QLineEdit(this);
        fields_[f]->installEventFilter(this);
        pane->addWidget(fieldLabels_[f], static_cast<int>(3 + f), 0);
        pane->addWidget(fields_[f], static_cast<int>(3 + f), 1);
        const auto field = static_cast<SignInField>(f);
        connect(fields_[f], &QLineEdit::textEdited, this,
                [this, field](const QString& text) { logic_.setFieldText(field, text.toStdString()); });
    }
    signInField(SignInField::Password)->setEchoMode(QLineEdit::Password);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {connect_, cancel_, reset_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok_);
    pane->addLayout(buttons, 8, 0, 1, 2);
    pane->setRowStretch(7, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addLayout(pane, 1);

    connect(connect_, &QPushButton::clicked, this, [this] { logic_.buttonConnect_Clicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { logic_.buttonCancelConnect_Clicked(); });
    connect(reset_, &QPushButton::clicked, this, [this] {
        logic_.buttonReset_Clicked();
        showState();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { logic_.buttonOk_Clicked(); });
    logic_.setOnChanged([this] { showState(); });
    showState();
}

ConnectionsWindow::~ConnectionsWindow() { logic_.setOnChanged({}); }

QCheckBox* ConnectionsWindow::checkBoxConnection(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(row)];
}

void ConnectionsWindow::showState() {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const int r = static_cast<int>(row);
        rows_[row]->setText(Qs(logic_.rowTitle(r)));
        rows_[row]->setChecked(logic_.isRowChecked(r));
        rowBoxes_[row]->setStyleSheet(logic_.isRowHighlighted(r) ? kHighlightStyle : kRowStyle);
    }
    const ConnectionsPane& p = logic_.pane();
    title_->setText(Qs(p.title));
    message_->setText(Qs(p.message));
    enabled_->setText(Qs(p.enabledText));
    enabled_->setEnabled(p.enabledFieldEnabled);
    fieldLabels_[static_cast<std::size_t>(SignInField::Username)]->setText(Qs(p.usernameLabel));
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        fields_[f]->setVisible(p.fieldShown[f]);
        fieldLabels_[f]->setVisible(p.fieldShown[f]);
        fields_[f]->setEnabled(p.fieldEnabled[f]);
        if (fields_[f]->text() != Qs(p.fieldText[f])) fields_[f]->setText(Qs(p.fieldText[f]));
    }
    connect_->setVisible(p.connectShown);
    cancel_->setVisible(p.cancelShown);
    reset_->setVisible(p.resetShown);
    connect_->setEnabled(p.connectEnabled);
    cancel_->setEnabled(p.cancelEnabled);
    reset_->setEnabled(p.resetEnabled);
}

void ConnectionsWindow::closeEvent(QCloseEvent* event) {
    if (logic_.windowShouldClose()) event->accept();
}

bool ConnectionsWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click in a sign-in field, or a Tab into one, shows the field's help.
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool tab =
        event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
    if (click || tab) {
        for (std::size_t f = 0; f < fields_.size(); ++f)
            if (watched == fields_[f]) logic_.textFieldClicked(static_cast<SignInField>(f));
    }
    return QWidget::eventFilter(watched, event);
}
