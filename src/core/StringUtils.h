#pragma once
#include <optional>
#include <string>
#include <string_view>

// Substring test and Base64 text. Stateless; one shared instance, reached through
// sharedStringUtils(), callable from any thread. An absent text (nullopt) is not the empty text.
class StringUtils {
public:
    using Text = std::optional<std::string_view>;

    // True when text2 occurs in text1 (exact, case-sensitive match of the UTF-8 bytes).
    // An absent text1 contains everything; a present text1 never contains the empty or an absent
    // text2.
    bool IsString1ContainsString2(Text text1, Text text2) const;

    // The Base64 text (RFC 4648 alphabet, padded with "=", one line) of the text's UTF-8 bytes.
    // Absent for an absent text; the empty text gives the empty text.
    std::optional<std::string> encodeStringToBase64(Text text) const;
};

StringUtils& sharedStringUtils();
