#pragma once
#include <QObject>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/SignInWebData.h"
#include "services/teams/SignInPrompt.h"

class WebHelper;

// The Teams sign-in windows as the program sees them: each window is shown by the web helper on a
// persistent browser profile of its own in a private folder (0700). The helper runs while a window
// is open; its end before the window's is a sign-in without a code whose page could not be reached.
// Also the clearing of that profile's cookies and HTTP cache. Main thread, except
// clearSignInWebData.
class TeamsSignInWindows final : public QObject, public SignInPrompt, public SignInWebData {
    Q_OBJECT
public:
    // folder: where the profile keeps its data; empty means defaultFolder(). helper: null means
    // sharedWebHelper().
    explicit TeamsSignInWindows(std::filesystem::path folder = {}, WebHelper* helper = nullptr);
    ~TeamsSignInWindows() override;

    std::future<std::optional<std::string>> DisplayTeamsSignInWindow(const SignInRequest& request) override;
    void closeSignInWindow() override;
    std::string pageFailure() const override { return pageFailure_; }
    void clearSignInWebData() override;

    // Whether the latest sign-in's window is open.
    bool isOpen() const { return promise_.has_value(); }
    const std::filesystem::path& folder() const { return folder_; }

    // $XDG_DATA_HOME/signalcast/signin-web.
    static std::filesystem::path defaultFolder() { return SignInWebData::defaultFolder(); }

private:
    void onMessage(const nlohmann::json& message);
    void settle(std::optional<std::string> code, std::string failure);
    void clearNow();

    const std::filesystem::path folder_;
    WebHelper& helper_;
    long id_ = 0;                                                      // of the latest sign-in
    std::optional<std::promise<std::optional<std::string>>> promise_;  // while its window is open
    std::string pageFailure_;                                          // of the latest sign-in
};
