#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A named user-defaults domain or suite: one JSON object in $XDG_CONFIG_HOME/<name>.json, read when
// opened and written back (0600, atomically) by synchronize.
class UserDefaultsDomain {
public:
    explicit UserDefaultsDomain(std::string name);

    // The file, or empty for a name that cannot be a file name.
    const std::filesystem::path& file() const { return file_; }
    const nlohmann::json* value(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    void set(const std::string& key, nlohmann::json value);
    bool synchronize() const;

private:
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
};
