#pragma once
#include <QColor>
#include <QWidget>

// A panel with rounded corners (radius 6) that fills itself with whatColor only while fillColor is
// set, and draws a 1-pixel border of whatBorderColor while drawBorder is set.
class FilledView : public QWidget {
    Q_OBJECT
public:
    explicit FilledView(QWidget* parent = nullptr);

    QColor whatColor() const { return whatColor_; }
    void setWhatColor(const QColor& c) { whatColor_ = c; }
    QColor whatBorderColor() const { return whatBorderColor_; }
    void setWhatBorderColor(const QColor& c) { whatBorderColor_ = c; }
    bool drawBorder() const { return drawBorder_; }
    void setDrawBorder(bool on) { drawBorder_ = on; }
    bool fillColor() const { return fillColor_; }
    void setFillColor(bool on) { fillColor_ = on; }

    static constexpr qreal kCornerRadius = 6.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A panel that always fills (FilledVisualView) draws no border width.
    FilledView(QWidget* parent, bool alwaysFill);

private:
    const bool alwaysFill_;
    QColor whatColor_;
    QColor whatBorderColor_ = Qt::transparent;
    bool drawBorder_ = false;
    bool fillColor_ = false;
};
