#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sign-in values of one connection in one text: the values, each with "\" and ";" escaped by a
// backslash, joined by ";" (join/split; the form kept in the SecretStore). Older versions kept that
// text in the settings encrypted with AES-128 (ECB, PKCS#7) under the credential key and written
// as Base64 (encode/decode): such records are only read now, to move them to the SecretStore. A record
// written before values were escaped reads as before, so a value holding ";" survives only in records written
// now. Stateless; never logs a value.
class CredentialRecord {
public:
    // The key used when the settings hold no CredentialKey.
    static constexpr std::string_view kDefaultKey = "p4mkr8sute2wnbxa";

    // The record of these values; nothing when the cipher fails.
    static std::optional<std::string> encode(const std::vector<std::string>& values, std::string_view key);
    // The values of a record that holds exactly `parts` of them; nothing for no text, text that is
    // not Base64 of a record made with this key, bytes that are not UTF-8 or another count.
    static std::optional<std::vector<std::string>> decode(const std::optional<std::string>& record,
                                                          std::string_view key, std::size_t parts);

    // The joined text and its reading, exposed for the tests of the escaping.
    static std::string join(const std::vector<std::string>& values);
    static std::vector<std::string> split(std::string_view text);
};
