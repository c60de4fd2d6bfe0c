/*
 * Loads a key-to-text table from a JSON file, looks texts up in it, finds the table beside the
 * installed program or in the source tree, and fills the %1 marker of a localised text.
 */
#include "core/Localizer.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/DebugLog.h"
#include "core/ProcessWide.h"

namespace fs = std::filesystem;

#ifndef SIGNALCAST_SOURCE_RESOURCES_DIR
#define SIGNALCAST_SOURCE_RESOURCES_DIR ""
#endif

namespace {
constexpr const char* kTableName = "localization/en.json";
}

Localizer::Localizer(const fs::path& table) {
    std::ifstream in(table, std::ios::binary);
    if (!in) {
        sharedDebugLog().WriteToLogFile("Localizer: cannot open " + table.string());
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing without exceptions yields a discarded value on malformed text, which fails the
    // object check below, so a broken file leaves an empty table.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        sharedDebugLog().WriteToLogFile("Localizer: " + table.string() + " is not a JSON object");
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string())
            entries_.emplace(key, value.get<std::string>());
        else
            sharedDebugLog().WriteToLogFile("Localizer: entry " + key + " is not a text");
    }
}

Localizer::Localizer(std::map<std::string, std::string, std::less<>> entries)
    : entries_(std::move(entries)) {}

std::string Localizer::localizedString(std::string_view key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? std::string(key) : it->second;
}

fs::path Localizer::defaultTable() {
    std::error_code ec;
    // On Linux this link names the running program, for example <prefix>/bin/program, whose
    // grandparent directory is the install prefix.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path().parent_path() / "share" / "signalcast" / kTableName;
        if (fs::exists(installed, ec)) return installed;
    }
    // When the macro is left empty, this is a path relative to the working directory.
    return fs::path(SIGNALCAST_SOURCE_RESOURCES_DIR) / kTableName;
}

std::shared_ptr<Localizer> Localizer::createShared() { return std::make_shared<Localizer>(defaultTable()); }

Localizer& sharedLocalizer() { return ProcessWide<Localizer>::get(); }

std::string WithValue(std::string text, std::string_view value) {
    constexpr std::string_view kMarker = "%1";
    std::size_t at = text.find(kMarker);
    if (at == std::string::npos) return text + " " + std::string(value);
    while (at != std::string::npos) {
        text.replace(at, kMarker.size(), value);
        // The search resumes after the inserted value, so a %1 inside value is not replaced again.
        // For example, "Volume %1" with "25 %" gives "Volume 25 %".
        at = text.find(kMarker, at + value.size());
    }
    return text;
}
