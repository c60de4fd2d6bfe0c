#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The hosts that may receive the user's password, tokens and tickets during one sign-in. Hosts are
// taken in their ASCII (IDNA) form and mostly compared by their registrable domain (public suffix
// list), so "webpool.example.co.uk" and "lync.example.co.uk" belong together while "co.uk" is never
// a domain of its own. A host may receive a secret when
//  - its registrable domain is the sign-in address's (the SIP domain's), or
//  - its registrable domain is that of a server named by an autodiscovery answer that vouches for
//    it (over verified https from trusted hosts on every hop), or
//  - it is the configured identity host, or
//  - it is a host the user confirmed (that host alone, not its domain).
// Only the hosts of the first three kinds vouch: a confirmed host gets secrets, but the servers it
// names are judged as if named by an answer that does not vouch. A server named by such an answer
// (plain http on the way, or a hop through a host that does not vouch) needs the user's
// confirmation; any other host is refused.
class SfbSignInDomains {
public:
    enum class Trust { Allowed, NeedsConfirmation, Refused };

    // Starts an attempt for the sign-in name's domain; forgets what earlier answers named.
    void reset(std::string_view sipDomain, std::string_view identityHost);
    // Notes a server that an answer named. unvouched: empty when the answer vouches for it, else how
    // it came ("over plain http"), which a refusal names.
    void noteNamedServer(std::string_view url, std::string_view unvouched);
    // Whether a secret may go to url.
    Trust trustOf(std::string_view url) const;
    // Whether an answer from url vouches for the servers it names: url is trusted without the
    // user's confirmation.
    bool vouches(std::string_view url) const;
    // How the answer that named url's server came, for one that needs confirmation.
    std::string howNamed(std::string_view url) const;
    // The user's answer for host (one that needed confirmation): a yes lets that host in, a no
    // refuses it for the rest of the attempt without asking again.
    void confirm(std::string_view host, bool yes);

private:
    // The registrable domain of host, the host itself for an IP address, or none (a public suffix,
    // a single label).
    static std::optional<std::string> domainKey(std::string_view host);
    // Whether host (without the root's dot; key: its domainKey) is trusted without the user's
    // confirmation (mutex_ held).
    bool trustedWithoutConfirmation(const std::string& host, const std::optional<std::string>& key) const;

    mutable std::mutex mutex_;
    std::string sipDomain_;  // empty when the SIP domain has no registrable domain
    std::string identityHost_;
    std::set<std::string> trusted_;                      // domains named by answers that vouch
    std::map<std::string, std::string> namedUnvouched_;  // domain -> how it was named
    std::set<std::string> confirmed_;                    // hosts, without the root's dot
    std::set<std::string> declined_;                     // hosts, without the root's dot
};
