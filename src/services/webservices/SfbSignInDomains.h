#pragma once
#include <mutex>
#include <string>
#include <string_view>

// The hosts that may receive the user's password, tokens and tickets during one sign-in: the SIP
// domain of the sign-in name, the pool domain (the last autodiscovery user URL's host without its
// first label, kept only with at least two labels) and their sub-domains, and the configured
// identity host.
class SfbSignInDomains {
public:
    // Starts an attempt for the sign-in name's domain; forgets the pool domain.
    void reset(std::string_view sipDomain, std::string_view identityHost);
    // Takes the pool domain from an autodiscovery user URL (nothing for an empty or odd URL).
    void notePoolFromUserUrl(std::string_view userUrl);
    // True when url's host lies in the SIP or pool domain or is the identity host.
    bool allows(std::string_view url) const;

private:
    mutable std::mutex mutex_;
    std::string sipDomain_;
    std::string poolDomain_;
    std::string identityHost_;
};
