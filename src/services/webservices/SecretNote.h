#pragma once
#include <string>
#include <string_view>

// What a log line says instead of a secret: its kind and length.
inline std::string SecretNote(std::string_view kind, std::string_view secret) {
    return "<" + std::string(kind) + ", " + std::to_string(secret.size()) + " characters>";
}
