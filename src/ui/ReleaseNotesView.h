#pragma once
#include <QTextBrowser>

// The release notes of an offered version, shown as static rich text: no scripts, no plug-ins, no
// windows, and nothing fetched — no resource of any kind (images, style sheets) is loaded, from the
// network or from local files, and a link goes nowhere.
class ReleaseNotesView final : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};
