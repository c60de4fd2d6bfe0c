#include "services/webservices/SfbSignInDomains.h"

#include "services/http/RegistrableDomain.h"
#include "services/http/UrlParts.h"

std::optional<std::string> SfbSignInDomains::domainKey(std::string_view host) {
    if (isIpAddressHost(host)) return asciiLower(host);
    return registrableDomain(host);
}

void SfbSignInDomains::reset(std::string_view sipDomain, std::string_view identityHost) {
    std::lock_guard lock(mutex_);
    // A sign-in address at a public suffix gives no domain of its own.
    sipDomain_ = registrableDomain(sipDomain).value_or("");
    identityHost_ = asciiLower(withoutRootDot(identityHost));
    trusted_.clear();
    namedPlain_.clear();
    declined_.clear();
}

void SfbSignInDomains::noteNamedServer(std::string_view url, bool overHttps) {
    const auto parts = UrlParts::parse(url);
    if (!parts) return;
    // A public suffix or a single label would let a whole family of unrelated hosts in.
    const auto key = domainKey(parts->host);
    if (!key) return;
    std::lock_guard lock(mutex_);
    if (overHttps) {
        trusted_.insert(*key);
        namedPlain_.erase(*key);
    } else if (!trusted_.contains(*key) && *key != sipDomain_) {
        namedPlain_.insert(*key);
    }
}

SfbSignInDomains::Trust SfbSignInDomains::trustOf(std::string_view url) const {
    const auto parts = UrlParts::parse(url);
    if (!parts) return Trust::Refused;
    std::lock_guard lock(mutex_);
    if (!identityHost_.empty() && withoutRootDot(parts->host) == identityHost_) return Trust::Allowed;
    const auto key = domainKey(parts->host);
    if (!key) return Trust::Refused;
    if ((!sipDomain_.empty() && *key == sipDomain_) || trusted_.contains(*key)) return Trust::Allowed;
    if (namedPlain_.contains(*key) && !declined_.contains(*key)) return Trust::NeedsConfirmation;
    return Trust::Refused;
}

void SfbSignInDomains::confirm(std::string_view host, bool yes) {
    const auto key = domainKey(host);
    if (!key) return;
    std::lock_guard lock(mutex_);
    namedPlain_.erase(*key);
    if (yes)
        trusted_.insert(*key);
    else
        declined_.insert(*key);
}
