#pragma once
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "services/teams/SignInPrompt.h"
#include "webhelper/OCWebView.h"

class QWebEngineProfile;

// The helper's Teams sign-in windows and their browser profile: a persistent profile of its own in
// a private folder (0700), made when the first window opens. One window at a time; a new one ends
// the one before without a code.
class SignInWindows final : public QObject {
    Q_OBJECT
public:
    // How a sign-in ended: its number, the code or nothing, and why its page could not be reached
    // (empty unless that is how it ended).
    using Done = std::function<void(long id, std::optional<std::string> code, const std::string& failure)>;
    // log: lines for the program's debug log.
    SignInWindows(Done done, std::function<void(const std::string&)> log);
    ~SignInWindows() override;

    void open(long id, const std::filesystem::path& folder, const SignInRequest& request);
    // Ends sign-in `id` without a code when it is the open one.
    void close(long id);
    // Removes the profile's cookies and HTTP cache (or, with no profile made, its stored files).
    void clear(const std::filesystem::path& folder);

    OCWebView* window() const { return window_; }

private:
    QWebEngineProfile* profile(const std::filesystem::path& folder);

    const Done done_;
    const std::function<void(const std::string&)> log_;
    QWebEngineProfile* profile_ = nullptr;
    std::filesystem::path profileFolder_;
    QPointer<OCWebView> window_;
    long windowId_ = 0;
};
