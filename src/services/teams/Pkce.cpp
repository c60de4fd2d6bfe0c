/*
 * Builds the PKCE verifier and challenge and the random URL-safe tokens used in sign-in. Random
 * bytes come from OpenSSL's RAND_bytes and the digest from EVP SHA-256, and both pass through an
 * unpadded base64url encoder. Every failure returns an empty string instead of throwing.
 */
#include "services/teams/Pkce.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace {

// Encodes 3 bytes into 4 characters, and a tail of 1 or 2 bytes into 2 or 3 characters with no
// padding. For 32 bytes, ten full groups give 40 characters and the 2-byte tail gives 3, making
// 43. This matches the reserve of (32*4+2)/3 = 43.
std::string Base64Url(const unsigned char* data, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (size - i == 1) {
        const unsigned v = data[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

}  // namespace

std::string RandomUrlSafeToken(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // A zero count, or a generator failure, yields an empty token instead of an encoding of
    // unfilled bytes.
    if (bytes == 0 || RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) return {};
    return Base64Url(buffer.data(), buffer.size());
}

std::string PkceChallengeFor(std::string_view verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    return Base64Url(digest, length);
}

PkcePair MakePkcePair() {
    PkcePair pair;
    pair.verifier = RandomUrlSafeToken(32);
    // An empty verifier leaves the challenge empty too, so a caller can detect failure from either
    // field.
    pair.challenge = pair.verifier.empty() ? std::string() : PkceChallengeFor(pair.verifier);
    return pair;
}
