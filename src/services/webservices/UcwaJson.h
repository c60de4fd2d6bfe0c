#pragma once
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The text at a path of object members ("_links", "next", "href"); nullopt when a member is
// missing or the value is not text.
inline std::optional<std::string> UcwaText(const nlohmann::json& json,
                                           std::initializer_list<const char*> names) {
    const nlohmann::json* at = &json;
    for (const char* name : names) {
        if (!at->is_object()) return std::nullopt;
        const auto it = at->find(name);
        if (it == at->end()) return std::nullopt;
        at = &*it;
    }
    if (!at->is_string()) return std::nullopt;
    return at->get<std::string>();
}

// The server's relative link made absolute on the host of base: "https://" when base contains
// "https" anywhere, and never base's port (servers may rely on both). The link must be a path on
// that host: one that does not begin with a single "/", or that holds "@", "\" or a scheme, could
// name another host once joined, and is unusable (none).
std::optional<std::string> UcwaAbsoluteLink(const std::string& base, const std::string& link);
