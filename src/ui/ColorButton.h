#pragma once
#include <QColor>
#include <QPushButton>

// A button on the application's red (235/255, 0.2, 0) with a title in a colour of its own: a flat
// red face without a border, the title centred within 12 pixels left and right and 4 above and
// below, a faint white title while disabled, and the style's focus frame while it has the focus.
// It paints itself rather than through a style sheet, which would put the style sheet machinery
// under every button.
class ColorButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    // Sets the title and its colour; an empty text gives an empty title.
    void setTitleColor(const QColor& colour, const QString& text);
    QColor titleColor() const { return titleColour_; }

    static QColor background() { return QColor::fromRgbF(235.0f / 255.0f, 0.2f, 0.0f, 1.0f); }
    static QColor disabledTitleColor() { return QColor(255, 255, 255, 140); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor titleColour_ = Qt::white;
};
