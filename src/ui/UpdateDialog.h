#pragma once
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "devices/LightVocabulary.h"

class MainLoop;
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

    // Why a package may not be installed, or nothing when it may (its signature verified). It ends
    // soon after a stop is requested.
    using PackageCheck =
        std::function<std::optional<std::string>(const std::filesystem::path&, std::stop_token)>;

    // loop: the main thread's; quit: the application's usual quit sequence; check: asked right
    // before Install hands the package over (without one, nothing is handed over).
    UpdateDialog(Offer offer, const Localize& localize, MainLoop& loop, std::function<void()> quit,
                 PackageCheck check, QWidget* parent = nullptr);
    // Stops a check under way and waits for it.
    ~UpdateDialog() override;

    // Hands the package to the desktop (which asks the user to install it), then closes and quits.
    // With no package there, or when the desktop does not take it, the dialog stays as it is; a
    // package the check refuses is not handed over and the dialog says why.
    void InstallUpdate();
    // Closes the dialog; nothing is kept, so the next check that finds the version offers it again.
    void remindMeLaterAction();

    QLabel* updateTextLabel() const { return label_; }
    // Hidden until Install finds the package refused; then it names the reason.
    QLabel* refusalLabel() const { return refusal_; }
    // Shown while Install's check runs.
    QLabel* checkingLabel() const { return checking_; }
    ReleaseNotesView* releaseNotesView() const { return notes_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* remindMeLaterButton() const { return remind_; }

private:
    // Hands the package over when the check found nothing against it, else says why not.
    void finishInstall(const std::optional<std::string>& refusal);

    const Offer offer_;
    MainLoop& loop_;
    const std::function<void()> quit_;
    const PackageCheck check_;
    QLabel* label_;
    QLabel* refusal_;
    QLabel* checking_;
    ReleaseNotesView* notes_;
    QPushButton* install_;
    QPushButton* remind_;
    // Install's check; its answer comes back through loop_ while the dialog is alive.
    std::jthread checker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
