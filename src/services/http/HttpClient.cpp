#include "services/http/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <vector>

#include "services/http/CurlLibrary.h"
#include "services/http/UrlParts.h"

namespace {
// How long one wait for socket activity may last before the stop token is looked at again;
// a stop also wakes the wait at once.
constexpr int kPollMilliseconds = 1000;
constexpr int kMaxRedirectStatus = 308;

// Runs f when the scope ends (frees a curl handle with the library's own function).
template <typename F>
struct AtScopeEnd {
    F f;
    ~AtScopeEnd() { f(); }
};
template <typename F>
AtScopeEnd(F) -> AtScopeEnd<F>;

// A curl string list, freed with the library that made it.
class Slist {
public:
    explicit Slist(const CurlLibrary::Api& curl) : curl_(curl) {}
    ~Slist() {
        if (list_) curl_.slist_free_all(list_);
    }
    Slist(const Slist&) = delete;
    Slist& operator=(const Slist&) = delete;

    bool append(const std::string& line) {
        curl_slist* next = curl_.slist_append(list_, line.c_str());
        if (!next) return false;
        list_ = next;
        return true;
    }
    curl_slist* get() const { return list_; }

private:
    const CurlLibrary::Api& curl_;
    curl_slist* list_ = nullptr;
};

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool isBodyHeader(const std::string& name) {
    const std::string lower = asciiLower(name);
    return lower == "content-length" || lower == "content-type";
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == kMaxRedirectStatus;
}
}  // namespace

// The client's cookies. While requests run they live in a CURLSH (with DNS answers and TLS
// sessions), whose lock callbacks let several threads use it at once; between requests libcurl is
// unloaded, so the jar keeps only the cookie lines and hands them to the next share.
struct HttpClient::CookieJar {
    std::mutex mutex;  // guards running, share and saved
    int running = 0;
    CURLSH* share = nullptr;
    std::vector<std::string> saved;  // cookie-file lines
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    // The first of the running requests makes the share and gives it the saved cookies. Returns
    // the share (null when curl could not make one), which stays until close.
    CURLSH* open(const CurlLibrary::Api& curl) {
        std::lock_guard guard(mutex);
        if (running++ > 0) return share;
        share = curl.share_init();
        if (!share) return nullptr;
        curl.share_setopt(share, CURLSHOPT_LOCKFUNC, &CookieJar::lock);
        curl.share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
        curl.share_setopt(share, CURLSHOPT_USERDATA, this);
        curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        if (saved.empty()) return share;
        if (CURL* easy = curl.easy_init()) {
            curl.easy_setopt(easy, CURLOPT_SHARE, share);
            for (const auto& line : saved) curl.easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
            curl.easy_cleanup(easy);
        }
        return share;
    }

    // The last one to end keeps the cookies and frees the share.
    void close(const CurlLibrary::Api& curl) {
        std::lock_guard guard(mutex);
        if (--running > 0 || !share) return;
        if (CURL* easy = curl.easy_init()) {
            curl.easy_setopt(easy, CURLOPT_SHARE, share);
            curl_slist* lines = nullptr;
            if (curl.easy_getinfo(easy, CURLINFO_COOKIELIST, &lines) == CURLE_OK) {
                saved.clear();
                for (curl_slist* line = lines; line; line = line->next) saved.emplace_back(line->data);
            }
            curl.slist_free_all(lines);
            curl.easy_cleanup(easy);
        }
        curl.share_cleanup(share);
        share = nullptr;
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CookieJar*>(self)->locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CookieJar*>(self)->locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].unlock();
    }
};

// One hop of a request: what to send and where the answer goes.
struct HttpClient::Transfer {
    const HttpRequest& request;
    std::string url;
    std::string method;
    std::string body;
    int sinkFd = -1;
    bool sinkFailed = false;
    bool tooLarge = false;
    std::uint64_t received = 0;
    HttpResponse* response = nullptr;

    // curl hands over the body already decoded, so the limit holds for what a gzip or brotli
    // answer inflates to; returning less than given aborts the transfer.
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (n > t->request.bodyLimit() - t->received) {
            t->tooLarge = true;
            return 0;
        }
        t->received += n;
        if (t->sinkFd < 0) {
            t->response->body.append(data, n);
            return n;
        }
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(t->sinkFd, data + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                t->sinkFailed = true;
                return 0;
            }
            done += static_cast<size_t>(w);
        }
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        const std::string_view line(data, n);
        // A status line starts a new answer (an interim 1xx answer or a proxy's reply came first).
        if (line.rfind("HTTP/", 0) == 0) {
            t->response->headers.clear();
            return n;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return n;
        const std::string name = asciiLower(trim(line.substr(0, colon)));
        const std::string value = trim(line.substr(colon + 1));
        if (name.empty()) return n;
        auto [it, inserted] = t->response->headers.emplace(name, value);
        if (!inserted) it->second += ", " + value;
        return n;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(self)->request.stop.stop_requested() ? 1 : 0;
    }
};

HttpClient::HttpClient(HttpConfig config, HttpPolicy policy)
    : config_(std::move(config)), policy_(policy), jar_(std::make_unique<CookieJar>()) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::perform(const HttpRequest& request) {
    HttpResponse response;
    response.effectiveUrl = request.url;
    const CurlLibrary::Use use = CurlLibrary::acquire();
    if (!use.ok()) {
        response.result = CURLE_FAILED_INIT;
        response.error = use.why();
        return response;
    }
    const CurlLibrary::Api& curl = use.api();
    if (std::string why = policy_.refusal(request.url, request.carriesSecret); !why.empty()) {
        response.result = HttpResponse::kRefusedByPolicy;
        response.error = "refused: " + why;
        return response;
    }
    // curl is handed hosts in their ASCII form only, so the host the policy judged is the host it
    // looks up, whatever conversion a libcurl of its own would make.
    Transfer transfer{request, asciiUrl(request.url).value_or(request.url), request.method, request.body};
    transfer.response = &response;
    struct JarSession {
        CookieJar& jar;
        const CurlLibrary::Api& curl;
        CURLSH* share = jar.open(curl);
        ~JarSession() { jar.close(curl); }
    } session{*jar_, curl};
    for (;;) {
        response.hops.push_back(transfer.url);
        transferOnce(curl, session.share, transfer, response);
        if (!response.ok() || !request.followRedirects || !isRedirect(response.status)) return response;
        const auto location = response.headers.find("location");
        if (location == response.headers.end()) return response;
        // The redirect target, resolved against the URL that answered.
        auto base = UrlParts::parse(transfer.url);
        std::string next;
        {
            CURLU* h = curl.url();
            char* resolved = nullptr;
            if (h && curl.url_set(h, CURLUPART_URL, transfer.url.c_str(), 0) == CURLUE_OK &&
                curl.url_set(h, CURLUPART_URL, location->second.c_str(), 0) == CURLUE_OK &&
                curl.url_get(h, CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved)
                next = asciiUrl(resolved).value_or("");
            curl.free(resolved);
            curl.url_cleanup(h);
        }
        if (next.empty() || !base) {
            response.result = HttpResponse::kRefusedByPolicy;
            response.error = "refused: unusable redirect";
            return response;
        }
        if (response.redirects >= policy_.maxRedirects) {
            response.result = CURLE_TOO_MANY_REDIRECTS;
            response.error = "more than " + std::to_string(policy_.maxRedirects) + " redirects";
            return response;
        }
        std::string why = policy_.redirectRefusal(transfer.url, next, request.carriesSecret);
        if (why.empty() && request.redirectRefusal) why = request.redirectRefusal(transfer.url, next);
        if (!why.empty()) {
            response.result = HttpResponse::kRefusedByPolicy;
            response.error = "refused redirect: " + why;
            return response;
        }
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without a body.
        if (response.status == 303 ||
            ((response.status == 301 || response.status == 302) && transfer.method == "POST")) {
            transfer.method = "GET";
            transfer.body.clear();
        }
        transfer.url = next;
        ++response.redirects;
    }
}

void HttpClient::transferOnce(const CurlLibrary::Api& curl, CURLSH* share, Transfer& t,
                              HttpResponse& response) {
    const HttpRequest& request = t.request;
    response.status = 0;
    response.headers.clear();
    response.body.clear();
    response.error.clear();
    response.effectiveUrl = t.url;
    t.received = 0;
    t.tooLarge = false;

    CURL* const easy = curl.easy_init();
    const AtScopeEnd freeEasy{[&] {
        if (easy) curl.easy_cleanup(easy);
    }};
    if (!easy) {
        response.result = CURLE_FAILED_INIT;
        response.error = "curl_easy_init failed";
        return;
    }

    if (request.sinkFile) {
        t.sinkFd =
            ::open(request.sinkFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (t.sinkFd < 0) {
            response.result = HttpResponse::kSinkFailed;
            response.error = "cannot open the download file";
            return;
        }
    }
    struct FdCloser {
        int& fd;
        ~FdCloser() {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    } closer{t.sinkFd};

    // A redirect that turned the request into a GET dropped its body, and with it the headers
    // that describe one: a server told a length would wait for bytes that never come.
    const bool bodyDropped = t.method != request.method;
    Slist headers(curl);
    bool listsOk = headers.append("Expect:");
    for (const auto& [name, value] : request.headers) {
        if (bodyDropped && isBodyHeader(name)) continue;
        listsOk = listsOk && headers.append(value.empty() ? name + ";" : name + ": " + value);
    }
    Slist connectTo(curl);
    for (const auto& entry : config_.connectTo) listsOk = listsOk && connectTo.append(entry);
    if (!listsOk) {
        response.result = CURLE_OUT_OF_MEMORY;
        response.error = "out of memory";
        return;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl.easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.caFile.empty()) curl.easy_setopt(easy, CURLOPT_CAINFO, config_.caFile.c_str());
    if (connectTo.get()) curl.easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo.get());
    if (share) curl.easy_setopt(easy, CURLOPT_SHARE, share);
    curl.easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only
    curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectTimeout.count()));
    if (request.sinkFile && !request.timeout) {
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
        curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytesPerSecond));
        curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime.count()));
    } else {
        const auto timeout = request.timeout.value_or(config_.defaultTimeout);
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    }
    // An announced length over the cap ends the transfer before the body comes.
    curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyLimit()));
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    if (t.method == "GET") {
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (t.method == "HEAD") {
        curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (t.method != "POST") curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
        if (t.method == "POST" || !t.body.empty()) {
            curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl.easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
        }
    }

    // The multi interface lets a stop request wake the wait for the network at once.
    CURLM* const multi = curl.multi_init();
    const AtScopeEnd freeMulti{[&] {
        if (multi) curl.multi_cleanup(multi);
    }};
    if (!multi || curl.multi_add_handle(multi, easy) != CURLM_OK) {
        response.result = CURLE_FAILED_INIT;
        response.error = "curl_multi_init failed";
        return;
    }
    CURLcode code = CURLE_OK;
    bool stopped = false;
    {
        std::stop_callback wake(request.stop, [&curl, multi] { curl.multi_wakeup(multi); });
        for (;;) {
            if (request.stop.stop_requested()) {
                stopped = true;
                break;
            }
            int running = 0;
            if (curl.multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl.multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE) code = msg->data.result;
                break;
            }
            if (curl.multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl.multi_remove_handle(multi, easy);

    long status = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    if (stopped || code == CURLE_ABORTED_BY_CALLBACK) {
        response.result = HttpResponse::kStopped;
        response.error = "stopped";
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.result = HttpResponse::kBodyTooLarge;
        response.error = "the body is larger than " + std::to_string(request.bodyLimit()) + " bytes";
        std::string().swap(response.body);
    } else if (t.sinkFailed) {
        response.result = HttpResponse::kSinkFailed;
        response.error = "cannot write the download file";
    } else if (code != CURLE_OK) {
        response.result = code;
        response.error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl.easy_strerror(code));
    } else {
        response.result = HttpResponse::kOk;
    }
}

void HttpClient::clearCookies() {
    std::lock_guard guard(jar_->mutex);
    jar_->saved.clear();
    if (!jar_->share) return;
    // A share exists only while a request runs, so the library is loaded.
    const CurlLibrary::Use use = CurlLibrary::acquire();
    if (!use.ok()) return;
    const CurlLibrary::Api& curl = use.api();
    CURL* easy = curl.easy_init();
    if (!easy) return;
    curl.easy_setopt(easy, CURLOPT_SHARE, jar_->share);
    curl.easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    curl.easy_cleanup(easy);
}
