#pragma once
#include <QFrame>

// One label-and-value box of a connection page: plain, or filled with the panel grey inside corners
// of radius 4. It paints itself: a style sheet would give every widget of the page its own rule
// cache, some hundreds of kilobytes for a page that shows all the time.
class EditorBox final : public QFrame {
    Q_OBJECT
public:
    EditorBox(bool filled, QWidget* parent);

    bool filled() const { return filled_; }
    static QColor fillColour() { return {240, 240, 240}; }
    static constexpr qreal kCornerRadius = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const bool filled_;
};
