#pragma once

class QWidget;

// Shows a window above the others and gives it the focus, restoring it first when minimised.
// Without a modal run: the other windows stay usable.
void BringToFront(QWidget& window);
