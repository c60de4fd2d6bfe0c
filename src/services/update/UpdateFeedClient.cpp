/*
 * Talks to the update server through the HTTP client for the two feed operations: reading the
 * version document, and fetching a package with its detached signature into the Updates folder.
 * Each operation runs on its own jthread, launched by start. Once stop has run, start refuses, and
 * the completion is then called at once with a "stopped" error; stop also asks every thread to
 * stop and joins them, and the destructor calls it. A download first fills two temporary
 * PackageFiles, lets PackageVerifier check content, signature and control fields, and only then
 * renames both into place.
 */
#include "services/update/UpdateFeedClient.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/CompareToVersion.h"
#include "core/DebugLog.h"
#include "core/SystemLog.h"
#include "services/http/UrlParts.h"
#include "services/update/PackageFile.h"
#include "services/update/UpdatesFolder.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersionNotReceived = "Could not download the version JSON.  Check Server...";
constexpr std::string_view kVersionInvalid = "The version JSON file is invalid.";
constexpr std::string_view kAlreadyCurrent =
    "Orvent Connect is already upto date. There is nothing to update!";
constexpr std::string_view kPackageNotReceived = "Error retrieving package from server";
constexpr std::string_view kFolderNotMade = "Error: Create UPDATE folder failed";
constexpr std::string_view kPackageNotWritten = "Error: Could not write the downloaded file";
// fetchInto gives this domain to an answer that arrived but held no package (a non-200 status or
// an empty body); together with code 404 it tells fetchPackage that the signature is simply
// absent.
constexpr std::string_view kHttpStatusDomain = "HTTP status";
constexpr std::string_view kPackageRefused = "The update package was refused: ";

constexpr std::string_view kNotAVersionDocument =
    "the update server's answer is not a valid version document";

UpdateError Error(std::string domain, long code, std::string_view message, std::string reason) {
    return UpdateError{std::move(domain), code, std::string(message), std::move(reason)};
}

std::string StatusReason(long status) {
    return "the update server answered with HTTP status " + std::to_string(status);
}

// Records why a text is not JSON: the parser's message and its error number.
struct ParseErrorReader final : json::json_sax_t {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Every other event returns true and parsing goes on; returning false here ends it at the
    // first error, keeping the exception's text and its id.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        description = ex.what();
        code = ex.id;
        return false;
    }
    // These defaults stand when sax_parse reports no error.
    std::string description = "not JSON";
    long code = 0;
};

// A member that is text, or nothing (absent or of another type).
std::optional<std::string> TextMember(const json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The thread sets done after its work returns, and start reads it to drop finished workers. thread
// is declared after done, so it is destroyed, and joined, first, while done still exists.
struct UpdateFeedClient::Worker {
    std::atomic<bool> done{false};
    std::jthread thread;
};

// An empty updatesFolder in the config falls back to UpdatesFolder::defaultFolder().
UpdateFeedClient::UpdateFeedClient(Config config, DebugLog& debugLog, SystemLog& systemLog)
    : config_(std::move(config)),
      updatesFolder_(config_.updatesFolder.empty() ? UpdatesFolder::defaultFolder() : config_.updatesFolder),
      verifier_(config_.package),
      debugLog_(debugLog),
      systemLog_(systemLog),
      http_(config_.http) {}

// The worker lambdas capture this and use http_, the logs and the verifier, so every thread is
// joined here before those members go away.
UpdateFeedClient::~UpdateFeedClient() { stop(); }

void UpdateFeedClient::stop() {
    std::list<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Setting stopping_ in the same locked step as taking the list means no worker can be
        // added afterwards; start returns false from then on.
        workers.swap(workers_);
    }
    // The joins in workers.clear() happen outside the lock: a completion still running may call
    // getAppVersionData or downloadNewVersionPackage, which reach start and lock mutex_.
    for (auto& worker : workers) worker->thread.request_stop();
    // Each transfer sees its stop in curl's progress callback within moments; the completions
    // only hand their results on, so the joins are short.
    workers.clear();
}

bool UpdateFeedClient::start(std::function<void(std::stop_token)> work) {
    std::lock_guard lock(mutex_);
    // The caller then reports "stopped" to its completion itself.
    if (stopping_) return false;
    // Threads that have finished are joined here (at once), so the list stays short.
    workers_.remove_if([](const std::unique_ptr<Worker>& w) { return w->done.load(); });
    // Removing a finished worker joins a thread that has already returned. The Worker lives on the
    // heap, so self stays valid after the unique_ptr moves into the list, and the Worker's
    // destruction joins the thread before done is destroyed.
    auto worker = std::make_unique<Worker>();
    Worker* self = worker.get();
    worker->thread = std::jthread([self, work = std::move(work)](std::stop_token stop) {
        work(stop);
        self->done = true;
    });
    workers_.push_back(std::move(worker));
    return true;
}

void UpdateFeedClient::log(std::string_view line) const { debugLog_.WriteToLogFile(line); }

// fetchPackage passes only names that passed isSafePackageName, so the path stays inside the
// folder.
fs::path UpdateFeedClient::packageFile(std::string_view packageName) const {
    return updatesFolder_ / packageName;
}

// ---------------------------------------------------------------- version document

void UpdateFeedClient::getAppVersionData(VersionCompletion completion) {
    log("*** AUTO UPDATE PROCESS: Starting update process... ***");
    // The completion sits behind a shared_ptr so the worker lambda and the not-started branch
    // below reach the same object.
    auto shared = std::make_shared<VersionCompletion>(std::move(completion));
    const bool started = start([this, shared](std::stop_token stop) {
        HttpRequest request;
        request.url = config_.baseUrl + std::string(kVersionDocumentPath);
        request.stop = stop;
        const HttpResponse response = http_.perform(request);
        // When ok() is false, the client's error text becomes both domain and reason, with its
        // result as the code.
        if (!response.ok()) {
            log("*** AUTO UPDATE PROCESS: Could not download the version JSON. Check Server! ***");
            (*shared)(VersionData{
                {}, {}, {}, Error(response.error, response.result, kVersionNotReceived, response.error)});
            return;
        }
        log("*** AUTO UPDATE PROCESS: All is good.  We get the updated file from server... ***");
        (*shared)(readVersionDocument(response));
    });
    // Only after stop: the completion runs here, on the calling thread.
    if (!started)
        (*shared)(VersionData{
            {}, {}, {}, Error("stopped", HttpResponse::kStopped, kVersionNotReceived, "stopped")});
}

UpdateFeed::VersionData UpdateFeedClient::readVersionDocument(const HttpResponse& response) const {
    // The status is not looked at: an error page fails here as text that is not JSON.
    const json document = ParseBoundedJson(response.body);
    // The second parse, with the SAX reader, only recovers the parser's message and error id for
    // the UpdateError.
    if (document.is_discarded()) {
        ParseErrorReader reader;
        json::sax_parse(response.body, &reader);
        log("*** AUTO UPDATE PROCESS: The version JSON file is invalid. ***");
        // An error page is named by its status, which says more than its text not being JSON.
        std::string reason =
            response.status >= 400 ? StatusReason(response.status) : std::string(kNotAVersionDocument);
        // For example, status 503 with an HTML page gives the reason "the update server answered
        // with HTTP status 503", while status 200 with a broken body gives kNotAVersionDocument.
        return {{}, {}, {}, Error(reader.description, reader.code, kVersionInvalid, std::move(reason))};
    }
    // A document that is not an object, or whose version is absent or not text, yields no version.
    // It is then answered below as already current, not as invalid.
    const std::optional<std::string> version =
        document.is_object() ? TextMember(document, "version") : std::nullopt;
    // An equal string is ruled out before the comparison, and isNewerThanVersion decides the rest,
    // so an older offered version also ends as already current.
    const bool newer = version && *version != config_.runningVersion &&
                       CompareToVersion::isNewerThanVersion(*version, config_.runningVersion);
    if (!newer) {
        log("*** AUTO UPDATE PROCESS: OC is already upto date. Nothing to update! ***");
        // Code kAlreadyUpToDate (252) marks an answer rather than a failure; its reason is left
        // empty.
        return {{}, {}, {}, Error("errorDomain", kAlreadyUpToDate, kAlreadyCurrent, "")};
    }
    // The name becomes a file in the Updates folder: only a plain file name is taken.
    std::optional<std::string> packageName = TextMember(document, "packageName");
    // packageName is read only once the version is known to be newer, so an up-to-date answer
    // never fails on a bad name.
    if (!packageName || !UpdatesFolder::isSafePackageName(*packageName)) {
        log("*** AUTO UPDATE PROCESS: The version JSON file is invalid. ***");
        return {{}, {}, {}, Error("errorDomain", 0, kVersionInvalid, std::string(kNotAVersionDocument))};
    }
    log("*** AUTO UPDATE PROCESS: All is good. We have a version and  ***");
    systemLog_.write("Updated Database created");
    // Missing release notes become an empty string, so every success carries all three texts.
    return {version, std::move(packageName), TextMember(document, "releaseNotes").value_or(std::string()),
            std::nullopt};
}

// ---------------------------------------------------------------- package

void UpdateFeedClient::downloadNewVersionPackage(std::string packageName, std::string version,
                                                 DownloadCompletion completion) {
    log("*** AUTO UPDATE PROCESS: Starting download of new package... ***");
    auto shared = std::make_shared<DownloadCompletion>(std::move(completion));
    // packageName and version are copied into the lambda, because the thread outlives this call.
    const bool started = start([this, shared, packageName, version](std::stop_token stop) {
        std::optional<UpdateError> error = fetchPackage(packageName, version, stop);
        (*shared)(!error, std::move(error));
    });
    if (!started) (*shared)(false, Error("stopped", HttpResponse::kStopped, kPackageNotReceived, "stopped"));
}

std::optional<UpdateError> UpdateFeedClient::notWritten() const {
    systemLog_.write("Error: Could not write the downloaded file");
    log("*** AUTO UPDATE PROCESS: Could not write the downloaded file. ***");
    return Error("", 0, kPackageNotWritten, "the package could not be saved in " + updatesFolder_.string());
}

std::optional<UpdateError> UpdateFeedClient::refused(const std::string& why, std::string_view domain) const {
    systemLog_.write("Update package refused: " + why);
    log("*** AUTO UPDATE PROCESS: Package refused: " + why + ". ***");
    return Error(std::string(domain), 0, std::string(kPackageRefused) + why,
                 "the update package was refused: " + why);
}

std::optional<UpdateError> UpdateFeedClient::fetchPackage(const std::string& packageName,
                                                          const std::string& version, std::stop_token stop) {
    // An unsafe name is reported as a write failure, before the .deb check, which refuses the
    // version itself.
    if (!UpdatesFolder::isSafePackageName(packageName)) return notWritten();
    if (auto why = PackageVerifier::nameRefusal(packageName)) return refused(*why, kVersionRefused);
    // Nothing is fetched that could not be verified now.
    if (auto why = verifier_.toolRefusal()) return refused(*why);
    // The files stream into the folder, so the folder is made before the transfers.
    if (!UpdatesFolder::create(updatesFolder_)) {
        systemLog_.write("Error: Create folder failed " + updatesFolder_.string());
        log("*** AUTO UPDATE PROCESS: Create UPDATE folder failed. ***");
        return Error("", 0, kFolderNotMade, "the folder " + updatesFolder_.string() + " could not be made");
    }
    // Both temporary files exist before any transfer. Whichever one is not moved at the end is
    // deleted when fetchPackage returns, so a failure at any later step leaves neither behind.
    std::optional<PackageFile> signature = PackageFile::createIn(updatesFolder_);
    std::optional<PackageFile> file = PackageFile::createIn(updatesFolder_);
    if (!signature || !file) return notWritten();

    // The small signature first: a package without one is never fetched.
    const std::string url = config_.baseUrl + std::string(kPackageFolderPath) + "/" + packageName;
    // The signature is capped at kMaxSignatureBytes; an oversized one comes back from fetchInto
    // with kVersionRefused and is returned as is below.
    if (auto error = fetchInto(url + ".sig", signature->path(), PackageVerifier::kMaxSignatureBytes, stop)) {
        // "Not found" means there is none (yet); a server error or a failed transfer stays what it
        // was.
        if (error->domain != kHttpStatusDomain || error->code != 404) return error;
        // Only a 404 reaches this line; a 500 or a timeout, for example, was returned above
        // unchanged.
        return refused("the package has no signature beside it (HTTP status " + std::to_string(error->code) +
                       ")");
    }
    // The package is fetched only after its signature arrived, and is capped by the verifier's
    // maxPackageBytes.
    if (auto error = fetchInto(url, file->path(), verifier_.config().maxPackageBytes, stop)) return error;
    // A verdict on what the feed offers is remembered by the update check: the same files would
    // be refused again.
    const auto refusedFor = [this](const PackageVerifier::Refusal& refusal) {
        // A verdict means the same files would be refused again, so the offered version itself is
        // marked with kVersionRefused. A check that came to no verdict (a missing tool, a timeout)
        // gets kPackageCheckDomain instead, so a later try may pass.
        return refused(refusal.why, refusal.verdict ? kVersionRefused : kPackageCheckDomain);
    };
    // checkControl runs dpkg-deb on the package, so content and signature are checked before it.
    if (auto refusal = verifier_.checkContent(file->path())) return refusedFor(*refusal);
    if (auto refusal = verifier_.checkSignature(file->path(), signature->path(), stop))
        return refusedFor(*refusal);
    // Only a package signed by the update key is opened to read its control fields.
    if (auto refusal = verifier_.checkControl(file->path(), version, config_.runningVersion, stop))
        return refusedFor(*refusal);
    log("*** AUTO UPDATE PROCESS: All is good.  We get the package from server... ***");
    // The signature stays beside the package: Install checks the package again with it.
    const fs::path target = packageFile(packageName);
    // The signature moves first, so the package never sits under its final name without a
    // signature beside it. A file whose rename failed is still deleted by its PackageFile.
    if (!signature->moveTo(PackageVerifier::signatureFile(target)) || !file->moveTo(target))
        return notWritten();
    systemLog_.write("Package Created in the path...");
    log("*** AUTO UPDATE PROCESS: Package Created in the path. ***");
    return std::nullopt;
}

std::optional<UpdateError> UpdateFeedClient::fetchInto(const std::string& url, const fs::path& file,
                                                       std::uintmax_t maxBytes, std::stop_token stop) {
    HttpRequest request;
    request.url = url;
    request.stop = stop;
    request.sinkFile = file;
    request.lowSpeedTime = config_.lowSpeedTime;
    request.maxBodyBytes = maxBytes;
    // Only the feed's own host may answer: a redirect elsewhere is not followed.
    request.redirectRefusal = [](std::string_view from, std::string_view to) -> std::string {
        const auto a = UrlParts::parse(from);
        const auto b = UrlParts::parse(to);
        // An empty answer allows the redirect. Scheme, host and port must all match, so a move
        // from https to http on the same host is refused, as is any URL UrlParts cannot parse.
        if (a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port) return {};
        return "an update comes only from the feed's host";
    };
    const HttpResponse response = http_.perform(request);
    // The body could not be written to the file, which is reported like any other write failure.
    if (response.result == HttpResponse::kSinkFailed) return notWritten();
    // A body beyond maxBytes counts against what the feed offers, hence kVersionRefused.
    if (response.result == HttpResponse::kBodyTooLarge)
        return refused("the download is larger than " + std::to_string(maxBytes) + " bytes", kVersionRefused);
    std::error_code ec;
    // A status of 200 that left an empty file is no package either. ec also catches a file whose
    // size could not be read.
    if (!response.ok() || response.status != 200 || fs::file_size(file, ec) == 0 || ec) {
        log("*** AUTO UPDATE PROCESS: Error retrieving package from server. ***");
        // An answer without the package (an error page, an empty body) is no package either.
        if (response.ok())
            return Error(std::string(kHttpStatusDomain), response.status, kPackageNotReceived,
                         response.status == 200 ? "the update server sent an empty file"
                                                : StatusReason(response.status));
        // A failed transfer keeps the client's error text and result code.
        return Error(response.error, response.result, kPackageNotReceived, response.error);
    }
    return std::nullopt;
}
