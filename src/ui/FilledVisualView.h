#pragma once
#include "ui/FilledView.h"

// A panel that always fills itself with whatColor; its border flag draws nothing.
class FilledVisualView final : public FilledView {
    Q_OBJECT
public:
    explicit FilledVisualView(QWidget* parent = nullptr) : FilledView(parent, true) {}
};
