/*
 * Tests the AES-128 helpers against the FIPS-197 vector and round trips, and checks that every
 * encryption adds 1 to 16 bytes of padding. It also shows that each block is encrypted on its own
 * and that any IV is ignored. Key text is zero-filled or cut to 16 bytes, and bad input or an
 * unknown operation gives std::nullopt instead of throwing.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AES.h"

namespace {

using Bytes = AES::Bytes;

// Reads pairs of hex digits into bytes, so "0a1f" gives {0x0a, 0x1f}; an odd last digit is
// dropped, and std::stoi throws on a non-hex pair.
Bytes hex(std::string_view h) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Lets a binary key go in where key text is expected; the view points into b and is valid only
// while b lives.
std::string_view textOf(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Exactly 16 characters, so this key is neither padded nor cut.
constexpr std::string_view kCredentialLikeKey = "k3w6k49lqxjrlafj";

TEST(AES128, MatchesTheFips197Vector) {
    const Bytes key = hex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    const auto enc = AES::AES128EncryptedDataWithKey(plain, textOf(key));
    ASSERT_TRUE(enc);
    ASSERT_EQ(enc->size(), 32u);  // a whole block of padding follows a full block
    EXPECT_EQ(Bytes(enc->begin(), enc->begin() + 16), hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    EXPECT_EQ(AES::AES128DecryptedDataWithKey(*enc, textOf(key)), plain);
}

TEST(AES128, PadsToTheNextBlockAndRoundTrips) {
    const struct {
        std::size_t in;
        std::size_t out;
    } lengths[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
    for (const auto& l : lengths) {
        Bytes plain(l.in);
        // A varying fill, so a round trip that garbled bytes would not pass by chance.
        for (std::size_t i = 0; i < l.in; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const auto enc = AES::AES128EncryptedDataWithKey(plain, kCredentialLikeKey);
        ASSERT_TRUE(enc) << l.in;
        EXPECT_EQ(enc->size(), l.out) << l.in;
        EXPECT_EQ(AES::AES128DecryptedDataWithKey(*enc, kCredentialLikeKey), plain) << l.in;
    }
}

TEST(AES128, IsDeterministicBlockByBlockAndIgnoresTheIv) {
    const Bytes twoEqualBlocks = bytesOf("0123456789abcdef0123456789abcdef");
    const auto enc = AES::AES128EncryptedDataWithKey(twoEqualBlocks, kCredentialLikeKey);
    ASSERT_TRUE(enc);
    // Equal plaintext blocks give equal ciphertext blocks, so no chaining or IV is applied.
    EXPECT_EQ(Bytes(enc->begin(), enc->begin() + 16), Bytes(enc->begin() + 16, enc->begin() + 32));
    EXPECT_EQ(AES::AES128EncryptedDataWithKey(twoEqualBlocks, kCredentialLikeKey), enc);
    EXPECT_EQ(AES::AES128EncryptedDataWithKey(twoEqualBlocks, kCredentialLikeKey, "some iv"), enc);
    EXPECT_EQ(AES::AES128EncryptedDataWithKey(twoEqualBlocks, kCredentialLikeKey, ""), enc);
    EXPECT_EQ(AES::AES128DecryptedDataWithKey(*enc, kCredentialLikeKey, "another iv"), twoEqualBlocks);
    // The generic operation with kEncrypt and no IV gives the same result as the named wrapper.
    EXPECT_EQ(AES::AES128Operation(twoEqualBlocks, AES::kEncrypt, kCredentialLikeKey, std::nullopt), enc);
}

TEST(AES128, KeyTextIsZeroPaddedOrCutToSixteenBytes) {
    const Bytes plain = bytesOf("user;secret");
    const auto withBlock = [&](std::string_view key) { return AES::AES128EncryptedDataWithKey(plain, key); };
    const std::string zeros(16, '\0');
    // "abc" acts as "abc" followed by thirteen NUL bytes.
    EXPECT_EQ(withBlock("abc"), withBlock(std::string_view("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_EQ(withBlock(""), withBlock(zeros));
    EXPECT_EQ(AES::AES128EncryptedDataWithKey(plain, std::nullopt), withBlock(zeros));
    // Characters after the sixteenth are ignored.
    EXPECT_EQ(withBlock("0123456789abcdefEXTRA"), withBlock("0123456789abcdef"));
    EXPECT_NE(withBlock("abc"), withBlock("abd"));
}

TEST(AES128, BadInputGivesNone) {
    const auto enc = AES::AES128EncryptedDataWithKey(bytesOf("0123456789abcdef"), kCredentialLikeKey);
    ASSERT_TRUE(enc && enc->size() == 32);
    const Bytes firstBlockOnly(enc->begin(), enc->begin() + 16);  // ends in 'f', not valid padding
    Bytes seventeen = *enc;
    // Seventeen bytes is not a whole number of blocks.
    seventeen.resize(17);

    EXPECT_EQ(AES::AES128DecryptedDataWithKey(firstBlockOnly, kCredentialLikeKey), std::nullopt);
    EXPECT_EQ(AES::AES128DecryptedDataWithKey(seventeen, kCredentialLikeKey), std::nullopt);
    EXPECT_EQ(AES::AES128DecryptedDataWithKey(Bytes{}, kCredentialLikeKey), std::nullopt);
    EXPECT_EQ(AES::AES128EncryptedDataWithKey(std::nullopt, kCredentialLikeKey), std::nullopt);
    EXPECT_EQ(AES::AES128DecryptedDataWithKey(std::nullopt, kCredentialLikeKey), std::nullopt);
    // An operation value other than a known one gives nothing.
    EXPECT_EQ(AES::AES128Operation(*enc, 7, kCredentialLikeKey, std::nullopt), std::nullopt);
}

}  // namespace
