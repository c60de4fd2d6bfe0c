#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Proof key for the authorization-code exchange (S256): the verifier stays in the process, the
// challenge goes into the authorize URL.
struct PkcePair {
    std::string verifier;
    std::string challenge;
};

// A fresh verifier (43 characters of base64url from 32 random bytes) and its challenge.
PkcePair MakePkcePair();
// base64url (no padding) of SHA-256 over the verifier.
std::string PkceChallengeFor(std::string_view verifier);
// base64url (no padding) of `bytes` random bytes from the system's generator; empty on failure.
std::string RandomUrlSafeToken(std::size_t bytes = 32);
