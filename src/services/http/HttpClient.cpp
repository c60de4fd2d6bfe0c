#include "services/http/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <mutex>

#include "services/http/UrlParts.h"

namespace {
// How long one wait for socket activity may last before the stop token is looked at again;
// a stop also wakes the wait at once.
constexpr int kPollMilliseconds = 1000;
constexpr int kMaxRedirectStatus = 308;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return false;
    (void)list.release();
    list.reset(next);
    return true;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == kMaxRedirectStatus;
}
}  // namespace

// The jar is a CURLSH holding cookies, DNS answers and TLS sessions; its lock callbacks let
// several threads use it at once.
struct HttpClient::CookieJar {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    CookieJar() {
        share = curl_share_init();
        if (!share) return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CookieJar::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~CookieJar() {
        if (share) curl_share_cleanup(share);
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
    : config_(std::move(config)), policy_(policy), jar_((initCurlOnce(), std::make_unique<CookieJar>())) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::perform(const HttpRequest& request) {
    HttpResponse response;
    response.effectiveUrl = request.url;
    if (std::string why = policy_.refusal(request.url, request.carriesSecret); !why.empty()) {
        response.result = HttpResponse::kRefusedByPolicy;
        response.error = "refused: " + why;
        return response;
    }
    Transfer transfer{request, request.url, request.method, request.body};
    transfer.response = &response;
    for (;;) {
        if (const auto parts = UrlParts::parse(transfer.url); !parts || parts->scheme != "https")
            response.viaPlainHttp = true;
        transferOnce(transfer, response);
        if (!response.ok() || !request.followRedirects || !isRedirect(response.status)) return response;
        const auto location = response.headers.find("location");
        if (location == response.headers.end()) return response;
        // The redirect target, resolved against the URL that answered.
        auto base = UrlParts::parse(transfer.url);
        std::string next;
        {
            CURLU* h = curl_url();
            char* resolved = nullptr;
            if (h && curl_url_set(h, CURLUPART_URL, transfer.url.c_str(), 0) == CURLUE_OK &&
                curl_url_set(h, CURLUPART_URL, location->second.c_str(), 0) == CURLUE_OK &&
                curl_url_get(h, CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved)
                next = resolved;
            curl_free(resolved);
            curl_url_cleanup(h);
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

void HttpClient::transferOnce(Transfer& t, HttpResponse& response) {
    const HttpRequest& request = t.request;
    response.status = 0;
    response.headers.clear();
    response.body.clear();
    response.error.clear();
    response.effectiveUrl = t.url;
    t.received = 0;
    t.tooLarge = false;

    struct EasyDeleter {
        void operator()(CURL* e) const { curl_easy_cleanup(e); }
    };
    std::unique_ptr<CURL, EasyDeleter> easyHolder(curl_easy_init());
    CURL* easy = easyHolder.get();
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

    Slist headers;
    bool listsOk = append(headers, "Expect:");
    for (const auto& [name, value] : request.headers)
        listsOk = listsOk && append(headers, value.empty() ? name + ";" : name + ": " + value);
    Slist connectTo;
    for (const auto& entry : config_.connectTo) listsOk = listsOk && append(connectTo, entry);
    if (!listsOk) {
        response.result = CURLE_OUT_OF_MEMORY;
        response.error = "out of memory";
        return;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, config_.caFile.c_str());
    if (connectTo) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo.get());
    if (jar_->share) curl_easy_setopt(easy, CURLOPT_SHARE, jar_->share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectTimeout.count()));
    if (request.sinkFile && !request.timeout) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytesPerSecond));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime.count()));
    } else {
        const auto timeout = request.timeout.value_or(config_.defaultTimeout);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    }
    // An announced length over the cap ends the transfer before the body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyLimit()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    if (t.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (t.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (t.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
        if (t.method == "POST" || !t.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
        }
    }

    // The multi interface lets a stop request wake the wait for the network at once.
    struct MultiDeleter {
        void operator()(CURLM* m) const { curl_multi_cleanup(m); }
    };
    std::unique_ptr<CURLM, MultiDeleter> multiHolder(curl_multi_init());
    CURLM* multi = multiHolder.get();
    if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        response.result = CURLE_FAILED_INIT;
        response.error = "curl_multi_init failed";
        return;
    }
    CURLcode code = CURLE_OK;
    bool stopped = false;
    {
        std::stop_callback wake(request.stop, [multi] { curl_multi_wakeup(multi); });
        for (;;) {
            if (request.stop.stop_requested()) {
                stopped = true;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE) code = msg->data.result;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi, easy);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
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
        response.error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    } else {
        response.result = HttpResponse::kOk;
    }
}

void HttpClient::clearCookies() {
    CURL* easy = curl_easy_init();
    if (!easy) return;
    if (jar_->share) curl_easy_setopt(easy, CURLOPT_SHARE, jar_->share);
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(easy);
}
