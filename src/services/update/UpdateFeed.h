#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What an update operation hands its completion when it fails: a domain, a code and a text for
// people (the "errmessage" entry), and the reason in words a user can act on ("Could not resolve
// host: …", "the update server answered with HTTP status 503").
struct UpdateError {
    std::string domain;
    long code = 0;
    std::string errmessage;
    std::string reason;
};

// The update feed as the update check uses it: the version document and the package download.
// Both operations return at once; each completion runs exactly once, on a thread of the feed.
class UpdateFeed {
public:
    // The code of the answer "the running version is current".
    static constexpr long kAlreadyUpToDate = 252;
    // The domain of a download error that refuses the offered version itself: its name, size,
    // content, signature or control fields. Fetching it again cannot help.
    static constexpr std::string_view kVersionRefused = "package refused";

    // On success the three texts and no error; on failure no texts and the error.
    struct VersionData {
        std::optional<std::string> version;
        std::optional<std::string> packageName;
        std::optional<std::string> releaseNotes;
        std::optional<UpdateError> error;
    };
    using VersionCompletion = std::function<void(VersionData)>;
    // (true, none) once the package is in the Updates folder; (false, error) otherwise.
    using DownloadCompletion = std::function<void(bool received, std::optional<UpdateError> error)>;

    virtual ~UpdateFeed() = default;
    // Fetches the version document and decides whether it offers a newer version.
    virtual void getAppVersionData(VersionCompletion completion) = 0;
    // Fetches the package of that name, which the version document offered as version, into the
    // Updates folder.
    virtual void downloadNewVersionPackage(std::string packageName, std::string version,
                                           DownloadCompletion completion) = 0;
    // Where the package of that name lands (a name the version document offered).
    virtual std::filesystem::path packageFile(std::string_view packageName) const = 0;
};
