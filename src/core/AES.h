#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// AES-128 in ECB mode with PKCS#7 padding over a whole buffer. The key (and the IV, which ECB does
// not use) is the text's UTF-8 bytes, at most 16, padded with zero bytes to 16; an absent or empty
// key is 16 zero bytes. The input is left unchanged; every operation gives a new buffer, or none
// on failure (absent input, bad length or padding on decryption, a cipher failure).
// Stateless and safe on any thread.
class AES {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Input = std::optional<std::span<const std::uint8_t>>;
    using Text = std::optional<std::string_view>;

    enum Operation : std::uint32_t { kEncrypt = 0, kDecrypt = 1 };

    static std::optional<Bytes> AES128EncryptedDataWithKey(Input data, Text key);
    static std::optional<Bytes> AES128DecryptedDataWithKey(Input data, Text key);
    static std::optional<Bytes> AES128EncryptedDataWithKey(Input data, Text key, Text iv);
    static std::optional<Bytes> AES128DecryptedDataWithKey(Input data, Text key, Text iv);
    // An operation code other than kEncrypt or kDecrypt gives none.
    static std::optional<Bytes> AES128Operation(Input data, std::uint32_t operation, Text key, Text iv);
};
