#pragma once
#include <QColor>
#include <QPushButton>

// A button on the application's red (235/255, 0.2, 0) with a title in a colour of its own.
class ColorButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    // Sets the title and its colour; an empty text gives an empty title.
    void setTitleColor(const QColor& colour, const QString& text);
    QColor titleColor() const { return titleColour_; }

    static QColor background() { return QColor::fromRgbF(235.0f / 255.0f, 0.2f, 0.0f, 1.0f); }

private:
    QColor titleColour_ = Qt::white;
};
