#include "ui/ReleaseNotesView.h"

ReleaseNotesView::ReleaseNotesView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// An empty answer, not none: for none the document would read a local file itself.
QVariant ReleaseNotesView::loadResource(int, const QUrl&) { return QByteArray(); }
