#pragma once
#include <QColor>
#include <QFrame>

// The box around one editor of a settings page (its label and its value). A filled box paints
// itself on the panel grey with rounded corners; a plain one paints nothing of its own. It paints
// in code rather than through a style sheet, which would make every widget of the page carry the
// style sheet machinery.
class EditorBox final : public QFrame {
    Q_OBJECT
public:
    EditorBox(bool filled, QWidget* parent);

    static QColor fillColour() { return QColor(240, 240, 240); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr qreal kCornerRadius = 4;
    const bool filled_;
};
