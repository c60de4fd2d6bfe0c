#pragma once
#include <curl/curl.h>

#include <string>

// libcurl, loaded only while something uses it. Its dependencies (TLS, Kerberos, LDAP, SSH, IDN…)
// cost an idle program several megabytes it never needs between requests, so the first Use loads
// the library and the last one to end unloads it again. Every curl handle must be made and freed
// within one Use. Thread-safe.
class CurlLibrary {
public:
    // The libcurl functions this program calls.
    struct Api {
        decltype(&curl_easy_init) easy_init;
        decltype(&curl_easy_setopt) easy_setopt;
        decltype(&curl_easy_getinfo) easy_getinfo;
        decltype(&curl_easy_cleanup) easy_cleanup;
        decltype(&curl_easy_strerror) easy_strerror;
        decltype(&curl_multi_init) multi_init;
        decltype(&curl_multi_add_handle) multi_add_handle;
        decltype(&curl_multi_remove_handle) multi_remove_handle;
        decltype(&curl_multi_perform) multi_perform;
        decltype(&curl_multi_poll) multi_poll;
        decltype(&curl_multi_wakeup) multi_wakeup;
        decltype(&curl_multi_info_read) multi_info_read;
        decltype(&curl_multi_cleanup) multi_cleanup;
        decltype(&curl_share_init) share_init;
        decltype(&curl_share_setopt) share_setopt;
        decltype(&curl_share_cleanup) share_cleanup;
        decltype(&curl_slist_append) slist_append;
        decltype(&curl_slist_free_all) slist_free_all;
        decltype(&curl_url) url;
        decltype(&curl_url_set) url_set;
        decltype(&curl_url_get) url_get;
        decltype(&curl_url_cleanup) url_cleanup;
        decltype(&curl_free) free;
    };

    // Keeps the library loaded while it lives. A Use that could not load it is not ok() and says
    // why; its api() must not be called.
    class Use {
    public:
        Use(Use&& other) noexcept;
        Use& operator=(Use&&) = delete;
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use();

        bool ok() const { return api_ != nullptr; }
        const std::string& why() const { return why_; }
        const Api& api() const { return *api_; }

    private:
        friend class CurlLibrary;
        explicit Use(const Api* api, std::string why = {}) : api_(api), why_(std::move(why)) {}
        const Api* api_;
        std::string why_;
    };

    static Use acquire();
};
