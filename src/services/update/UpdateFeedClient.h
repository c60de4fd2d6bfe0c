#pragma once
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "services/http/HttpClient.h"
#include "services/update/PackageVerifier.h"
#include "services/update/UpdateFeed.h"

class DebugLog;
class SystemLog;

// The update feed over https: the version document and the installer packages of one host. A
// package is kept in the Updates folder only with its signature beside it and once PackageVerifier
// accepts both; it comes only from the feed's host.
// Each request runs on a thread of its own, owned by the client; its completion runs exactly once
// on that thread. Requests may come from any thread, completions included.
class UpdateFeedClient final : public UpdateFeed {
public:
    static constexpr std::string_view kVersionDocumentPath = "/orvent/OrventConnect/versionTessaro.json";
    static constexpr std::string_view kPackageFolderPath = "/orvent/OrventConnect";
    // The domain of a refused download the next check may find otherwise (kVersionRefused: one
    // it will not).
    static constexpr std::string_view kPackageCheckDomain = "package check";

    struct Config {
        // "https://" and the feed's host (no trailing slash).
        std::string baseUrl;
        // The version this program is; an offered version must be newer.
        std::string runningVersion;
        // Where packages land; empty means UpdatesFolder::defaultFolder().
        std::filesystem::path updatesFolder;
        // CA file and name mapping (tests); production leaves them empty.
        HttpConfig http;
        // A package download ends when less than a byte a second arrives for this long (it has no
        // total time-out: packages are large and connections slow).
        std::chrono::seconds lowSpeedTime{60};
        // What a package must be before it is kept: its keyring, size limit and the bound on gpgv.
        PackageVerifier::Config package;
    };

    UpdateFeedClient(Config config, DebugLog& debugLog, SystemLog& systemLog);
    // stop().
    ~UpdateFeedClient() override;
    UpdateFeedClient(const UpdateFeedClient&) = delete;
    UpdateFeedClient& operator=(const UpdateFeedClient&) = delete;

    void getAppVersionData(VersionCompletion completion) override;
    void downloadNewVersionPackage(std::string packageName, std::string version,
                                   DownloadCompletion completion) override;
    std::filesystem::path packageFile(std::string_view packageName) const override;

    // Ends every transfer at once (their completions report the stop) and waits for the threads.
    // Requests made afterwards complete at once, on the caller's thread, with the stop.
    void stop();

private:
    struct Worker;
    // Runs work on a new thread, or answers false once stopping.
    bool start(std::function<void(std::stop_token)> work);
    VersionData readVersionDocument(const HttpResponse& response) const;
    std::optional<UpdateError> fetchPackage(const std::string& packageName, const std::string& version,
                                            std::stop_token stop);
    // Streams url into file (at most maxBytes); the error says why nothing usable arrived.
    std::optional<UpdateError> fetchInto(const std::string& url, const std::filesystem::path& file,
                                         std::uintmax_t maxBytes, std::stop_token stop);
    void log(std::string_view line) const;
    // The error of a package that could not be written, and of one that was refused (and why).
    std::optional<UpdateError> notWritten() const;
    std::optional<UpdateError> refused(const std::string& why,
                                       std::string_view domain = kPackageCheckDomain) const;

    const Config config_;
    const std::filesystem::path updatesFolder_;
    const PackageVerifier verifier_;
    DebugLog& debugLog_;
    SystemLog& systemLog_;
    HttpClient http_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::list<std::unique_ptr<Worker>> workers_;
};
