/*
 * Keeps one sign-in attempt's trust state behind one mutex. reset starts an attempt,
 * noteNamedServer records what answers named, and confirm records the user's replies. trustOf,
 * vouches and howNamed read that state back. URL parsing and domain lookups run before the lock is
 * taken, so only the set lookups and updates are serialised.
 */
#include "services/webservices/SfbSignInDomains.h"

#include "services/http/RegistrableDomain.h"
#include "services/http/UrlParts.h"

std::optional<std::string> SfbSignInDomains::domainKey(std::string_view host) {
    // An IP address has no registrable domain, so the lowered address itself is the key and only
    // that exact address matches it.
    if (isIpAddressHost(host)) return asciiLower(host);
    return registrableDomain(host);
}

void SfbSignInDomains::reset(std::string_view sipDomain, std::string_view identityHost) {
    std::lock_guard lock(mutex_);
    // A sign-in address at a public suffix gives no domain of its own.
    sipDomain_ = registrableDomain(sipDomain).value_or("");
    // Dropping the root's dot first makes "host." and "host" compare equal. A name with no ASCII
    // form leaves identityHost_ empty, which trustedWithoutConfirmation skips.
    identityHost_ = asciiHostName(withoutRootDot(identityHost)).value_or("");
    trusted_.clear();
    namedUnvouched_.clear();
    confirmed_.clear();
    declined_.clear();
}

void SfbSignInDomains::noteNamedServer(std::string_view url, std::string_view unvouched) {
    const auto parts = UrlParts::parse(url);
    if (!parts) return;
    // A public suffix or a single label would let a whole family of unrelated hosts in.
    const auto key = domainKey(parts->host);
    if (!key) return;
    std::lock_guard lock(mutex_);
    // A vouching answer promotes the domain and forgets any unvouched record of it. An unvouched
    // answer never demotes a trusted or SIP domain, and try_emplace keeps the first way a domain
    // was named.
    if (unvouched.empty()) {
        trusted_.insert(*key);
        namedUnvouched_.erase(*key);
    } else if (!trusted_.contains(*key) && *key != sipDomain_) {
        namedUnvouched_.try_emplace(*key, unvouched);
    }
}

bool SfbSignInDomains::trustedWithoutConfirmation(const std::string& host,
                                                  const std::optional<std::string>& key) const {
    if (!identityHost_.empty() && host == identityHost_) return true;
    return key && ((!sipDomain_.empty() && *key == sipDomain_) || trusted_.contains(*key));
}

SfbSignInDomains::Trust SfbSignInDomains::trustOf(std::string_view url) const {
    const auto parts = UrlParts::parse(url);
    if (!parts) return Trust::Refused;
    const std::string host(withoutRootDot(parts->host));
    const auto key = domainKey(parts->host);
    std::lock_guard lock(mutex_);
    // confirmed_ is checked first, so a host both confirmed and declined is allowed. A declined
    // host is refused even though its domain was named.
    if (confirmed_.contains(host) || trustedWithoutConfirmation(host, key)) return Trust::Allowed;
    if (key && namedUnvouched_.contains(*key) && !declined_.contains(host)) return Trust::NeedsConfirmation;
    return Trust::Refused;
}

bool SfbSignInDomains::vouches(std::string_view url) const {
    const auto parts = UrlParts::parse(url);
    if (!parts) return false;
    const std::string host(withoutRootDot(parts->host));
    const auto key = domainKey(parts->host);
    std::lock_guard lock(mutex_);
    return trustedWithoutConfirmation(host, key);
}

std::string SfbSignInDomains::howNamed(std::string_view url) const {
    const auto parts = UrlParts::parse(url);
    const auto key = parts ? domainKey(parts->host) : std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = key ? namedUnvouched_.find(*key) : namedUnvouched_.end();
    return it == namedUnvouched_.end() ? std::string() : it->second;
}

void SfbSignInDomains::confirm(std::string_view host, bool yes) {
    const std::string name(withoutRootDot(host));
    std::lock_guard lock(mutex_);
    (yes ? confirmed_ : declined_).insert(name);
}
