#pragma once
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The hosts that may receive the user's password, tokens and tickets during one sign-in. Hosts are
// compared by their registrable domain (public suffix list), so "webpool.example.co.uk" and
// "lync.example.co.uk" belong together while "co.uk" is never a domain of its own. A host may
// receive a secret when its registrable domain is
//  - the sign-in address's (the SIP domain's), or
//  - that of a server named by an autodiscovery answer received over verified https, or
//  - that of a host the user confirmed;
// or when it is the configured identity host. A server named by a plain-http answer outside those
// domains needs the user's confirmation; any other host is refused.
class SfbSignInDomains {
public:
    enum class Trust { Allowed, NeedsConfirmation, Refused };

    // Starts an attempt for the sign-in name's domain; forgets what earlier answers named.
    void reset(std::string_view sipDomain, std::string_view identityHost);
    // Notes the server an autodiscovery answer named (its user or OAuth URL); overHttps: the answer
    // came over verified https all the way.
    void noteNamedServer(std::string_view url, bool overHttps);
    // Whether a secret may go to url.
    Trust trustOf(std::string_view url) const;
    // The user's answer for host (one that needed confirmation): a yes lets its domain in, a no
    // refuses it for the rest of the attempt without asking again.
    void confirm(std::string_view host, bool yes);

private:
    // The registrable domain of host, the host itself for an IP address, or none (a public suffix,
    // a single label).
    static std::optional<std::string> domainKey(std::string_view host);

    mutable std::mutex mutex_;
    std::string sipDomain_;  // empty when the SIP domain has no registrable domain
    std::string identityHost_;
    std::set<std::string> trusted_;     // named over https, or confirmed
    std::set<std::string> namedPlain_;  // named over plain http, not yet confirmed
    std::set<std::string> declined_;
};
