/*
 * Every public entry point ends in AES128Operation. It checks the input and the operation code,
 * turns key and IV into fixed 16-byte blocks, and runs one OpenSSL EVP pass in runCipher; the key
 * copy is wiped afterwards.
 */
#include "core/AES.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace {

constexpr std::size_t kBlock = 16;
using Block = std::array<unsigned char, kBlock>;

// Copies at most 16 bytes of the text and leaves the rest zero: a 20-byte key uses its first 16
// bytes, and a 5-byte key is followed by 11 zero bytes.
Block block(AES::Text text) {
    Block out{};
    if (text) std::copy_n(text->begin(), std::min(text->size(), kBlock), out.begin());
    return out;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<AES::Bytes> runCipher(std::span<const std::uint8_t> data, bool encrypt, const Block& key,
                                    const Block& iv) {
    // EVP counts in int; leave room for the padding block.
    if (data.size() > static_cast<std::size_t>(INT_MAX) - 2 * kBlock) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // Room for the input plus two blocks, since padding adds up to one block on encryption; for
    // example, 30 bytes encrypt to 32.
    AES::Bytes out(data.size() + 2 * kBlock);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        // On decryption a final failure means a bad length or bad padding; plaintext already
        // written is wiped before none is given.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return out;
}

}  // namespace

std::optional<AES::Bytes> AES::AES128EncryptedDataWithKey(Input data, Text key) {
    return AES128EncryptedDataWithKey(data, key, std::nullopt);
}

std::optional<AES::Bytes> AES::AES128DecryptedDataWithKey(Input data, Text key) {
    return AES128DecryptedDataWithKey(data, key, std::nullopt);
}

std::optional<AES::Bytes> AES::AES128EncryptedDataWithKey(Input data, Text key, Text iv) {
    return AES128Operation(data, kEncrypt, key, iv);
}

std::optional<AES::Bytes> AES::AES128DecryptedDataWithKey(Input data, Text key, Text iv) {
    return AES128Operation(data, kDecrypt, key, iv);
}

std::optional<AES::Bytes> AES::AES128Operation(Input data, std::uint32_t operation, Text key, Text iv) {
    // An absent span gives none, but a present empty span still runs: encrypting it yields one
    // full padding block.
    if (!data || (operation != kEncrypt && operation != kDecrypt)) return std::nullopt;
    Block keyBlock = block(key);
    // ECB does not use the IV; it is built only so that passing one behaves like passing none.
    auto result = runCipher(*data, operation == kEncrypt, keyBlock, block(iv));
    // The key block is cleansed whether the cipher succeeded or not.
    OPENSSL_cleanse(keyBlock.data(), keyBlock.size());
    return result;
}
