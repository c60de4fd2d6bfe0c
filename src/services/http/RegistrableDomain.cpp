#include "services/http/RegistrableDomain.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <memory>

#include "services/http/UrlParts.h"

namespace {
struct PslFree {
    void operator()(psl_ctx_t* ctx) const { psl_free(ctx); }
};

const psl_ctx_t* suffixList() {
    // Loaded once; psl_latest picks the newer of the system file and the built-in list.
    static const std::unique_ptr<psl_ctx_t, PslFree> latest(psl_latest(nullptr));
    return latest ? latest.get() : psl_builtin();
}
}  // namespace

bool isIpAddressHost(std::string_view host) {
    const std::string text(host);
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

std::string_view withoutRootDot(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    return host;
}

std::optional<std::string> registrableDomain(std::string_view host) {
    // "evil.co.uk." is the same host as "evil.co.uk", but the list would give it the suffix
    // "co.uk." as its domain: look up the name without the root's dot. An empty label is no host.
    const auto ascii = asciiHostName(withoutRootDot(host));
    if (!ascii) return std::nullopt;
    const std::string& name = *ascii;
    if (name.empty() || name.starts_with('.') || name.ends_with('.') ||
        name.find("..") != std::string::npos || isIpAddressHost(name) || name.find('\0') != std::string::npos)
        return std::nullopt;
    const psl_ctx_t* list = suffixList();
    if (!list) return std::nullopt;
    const char* domain = psl_registrable_domain(list, name.c_str());
    if (!domain) return std::nullopt;
    return std::string(domain);
}
