#pragma once
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "devices/LightVocabulary.h"

class QLabel;
class QPushButton;
class QWebEngineView;

// The offer of a downloaded newer version: a line naming the offered and the running version, the
// release notes, Install and Remind me later. Shown without a modal run above the other windows.
// The release notes are shown as a static page: no scripts, no plug-ins, no windows they open.
class UpdateDialog final : public QDialog {
    Q_OBJECT
public:
    struct Offer {
        QString versionNewOfApp;
        QString oldVersion;
        QString htmlString;
        std::filesystem::path package;  // the package downloaded for this version
    };

    // quit: the application's usual quit sequence.
    UpdateDialog(Offer offer, const Localize& localize, std::function<void()> quit,
                 QWidget* parent = nullptr);

    // Hands the package to the desktop (which asks the user to install it), then closes and quits.
    // With no package there, or when the desktop does not take it, the dialog stays as it is.
    void InstallUpdate();
    // Closes the dialog; nothing is kept, so the next check that finds the version offers it again.
    void remindMeLaterAction();

    QLabel* updateTextLabel() const { return label_; }
    QWebEngineView* releaseNotesWebView() const { return notes_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* remindMeLaterButton() const { return remind_; }

private:
    const Offer offer_;
    const std::function<void()> quit_;
    QLabel* label_;
    QWebEngineView* notes_;
    QPushButton* install_;
    QPushButton* remind_;
};
