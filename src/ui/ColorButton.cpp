#include "ui/ColorButton.h"

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) { setTitleColor(titleColour_, QString()); }

void ColorButton::setTitleColor(const QColor& colour, const QString& text) {
    titleColour_ = colour;
    setText(text);
    setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; padding: 4px 12px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(background().name(), colour.name(), QColor(255, 255, 255, 140).name(QColor::HexArgb)));
}
