#pragma once
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "devices/LightVocabulary.h"

class QLabel;
class QPushButton;
class ReleaseNotesView;

// The offer of a downloaded newer version: a line naming the offered and the running version, the
// release notes, Install and Remind me later. Shown without a modal run above the other windows.
// The release notes are shown as static rich text: no scripts, nothing they would load.
class UpdateDialog final : public QDialog {
    Q_OBJECT
public:
    struct Offer {
        QString versionNewOfApp;
        QString oldVersion;
        QString htmlString;
        std::filesystem::path package;  // the package downloaded for this version
    };

    // Why a package may not be installed, or nothing when it may (its signature verified).
    using PackageCheck = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    // quit: the application's usual quit sequence; check: asked right before Install hands the
    // package over (without one, nothing is handed over).
    UpdateDialog(Offer offer, const Localize& localize, std::function<void()> quit, PackageCheck check,
                 QWidget* parent = nullptr);

    // Hands the package to the desktop (which asks the user to install it), then closes and quits.
    // With no package there, or when the desktop does not take it, the dialog stays as it is; a
    // package the check refuses is not handed over and the dialog says why.
    void InstallUpdate();
    // Closes the dialog; nothing is kept, so the next check that finds the version offers it again.
    void remindMeLaterAction();

    QLabel* updateTextLabel() const { return label_; }
    // Hidden until Install finds the package refused; then it names the reason.
    QLabel* refusalLabel() const { return refusal_; }
    ReleaseNotesView* releaseNotesView() const { return notes_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* remindMeLaterButton() const { return remind_; }

private:
    const Offer offer_;
    const std::function<void()> quit_;
    const PackageCheck check_;
    QLabel* label_;
    QLabel* refusal_;
    ReleaseNotesView* notes_;
    QPushButton* install_;
    QPushButton* remind_;
};
