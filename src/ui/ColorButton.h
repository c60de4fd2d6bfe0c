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
    // The title's colour while the button is disabled: white at 140/255.
    static QColor disabledTitleColor() { return {255, 255, 255, 140}; }

    // The title's size with 12 pixels of room left and right and 4 above and below.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A flat fill, no border, the title centred; pressing or focus changes nothing. Drawn here
    // rather than by a style sheet, which gives the page's widgets rule caches of their own.
    void paintEvent(QPaintEvent* event) override;

private:
    QColor titleColour_ = Qt::white;
};
