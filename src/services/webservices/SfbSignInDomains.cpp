#include "services/webservices/SfbSignInDomains.h"

#include "services/http/UrlParts.h"

namespace {
bool inDomain(const std::string& host, const std::string& domain) {
    if (domain.empty() || host.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}
}  // namespace

void SfbSignInDomains::reset(std::string_view sipDomain, std::string_view identityHost) {
    std::lock_guard lock(mutex_);
    sipDomain_ = asciiLower(sipDomain);
    identityHost_ = asciiLower(identityHost);
    poolDomain_.clear();
}

void SfbSignInDomains::notePoolFromUserUrl(std::string_view userUrl) {
    const auto parts = UrlParts::parse(userUrl);
    if (!parts) return;
    const auto dot = parts->host.find('.');
    if (dot == std::string::npos) return;
    std::string pool = parts->host.substr(dot + 1);
    // A single label (a top-level domain) would let every host of it in.
    if (pool.find('.') == std::string::npos || pool.front() == '.' || pool.back() == '.') return;
    std::lock_guard lock(mutex_);
    poolDomain_ = std::move(pool);
}

bool SfbSignInDomains::allows(std::string_view url) const {
    const auto parts = UrlParts::parse(url);
    if (!parts) return false;
    std::lock_guard lock(mutex_);
    return inDomain(parts->host, sipDomain_) || inDomain(parts->host, poolDomain_) ||
           (!identityHost_.empty() && parts->host == identityHost_);
}
