#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// The application's localisation table: display texts by key ("color-red", "ringtone-noTone").
// A key without an entry yields the key itself, so writers and readers of stored words still agree.
class Localizer {
public:
    // An empty table: every key yields itself.
    Localizer() = default;
    // A table from a JSON object of key to text. An unreadable file, or a member that is not text,
    // leaves those keys without an entry (with a debug-log line).
    explicit Localizer(const std::filesystem::path& table);
    // A table from given entries (tests).
    explicit Localizer(std::map<std::string, std::string, std::less<>> entries);

    // The text of key, or the key itself when the table has none.
    std::string localizedString(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

    // The English table: installed beside the program (<prefix>/share/signalcast/localization),
    // else the one in the source tree the program was built from.
    static std::filesystem::path defaultTable();
    static std::shared_ptr<Localizer> createShared();

private:
    std::map<std::string, std::string, std::less<>> entries_;
};

Localizer& sharedLocalizer();

// A localised text with its one value put in: each "%1" becomes value. A text without "%1" (a key
// the table lacks yields the key itself) gets the value after a space, so it is never lost.
std::string WithValue(std::string text, std::string_view value);
