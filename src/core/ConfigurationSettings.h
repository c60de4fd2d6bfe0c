#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/MainLoop.h"
#include "core/SettingsKey.h"

class Localizer;

// One value to store as part of a group.
struct SettingValue {
    Key key;
    std::optional<std::string> value;
};

// The settings store: one text per key, kept in memory and persisted as a JSON object in
// $XDG_CONFIG_HOME/signalcast/settings.json (mode 0600, replaced atomically).
//  - Absent and empty differ; storing no value removes the key; keys are case-sensitive.
//  - Every single store or read is atomic and visible at once to every thread.
//  - A JSON number in the file reads as its decimal text; any other non-text entry, and any entry
//    that is not a settings key, reads as absent but is written back unchanged.
//  - The file is written shortly after a change (through the MainLoop's timers) and on flush();
//    a flush takes mutexSaveSettings for its snapshot, so it never writes half of a bulk save.
//  - A file that cannot be parsed or read is moved aside (settings.json.corrupt-<UTC time>); the
//    complete entries it held are kept (after damage, reading goes on at the next line that begins
//    with a key) and every key it lacked gets its first-run value.
//  - A symbolic link at the path is written through: the file it names is replaced. A link to
//    nothing is an error: nothing is read and the link is never replaced.
//  - Temporary files of an interrupted write are removed at load.
//  - Load problems and the first failed write of the run go to the debug log and to the problem
//    handler; a change that could not be written stays pending and is tried again at the next write.
class ConfigurationSettings {
public:
    // Delay between a change and the file write it causes.
    static constexpr std::chrono::milliseconds kSaveDelay{500};
    // A settings file larger than this is not read; it is moved aside.
    static constexpr std::uintmax_t kMaxFileSize = 32u * 1024u * 1024u;

    // file: where the settings live. loop: carries the delayed write; without one, changes are
    // written only by flush() and by the destructor. The loop must outlive the store, and a store
    // with a loop is destroyed on the loop's thread.
    explicit ConfigurationSettings(std::filesystem::path file, MainLoop* loop = nullptr);
    // Writes pending changes.
    ~ConfigurationSettings();
    ConfigurationSettings(const ConfigurationSettings&) = delete;
    ConfigurationSettings& operator=(const ConfigurationSettings&) = delete;

    // Sets the key to the text, or removes it for no value.
    void store(Key key, std::optional<std::string> value);
    // The key's text, or nothing when it is absent or not a text.
    std::optional<std::string> read(Key key) const;
    // Stores a group as one change: no read on another thread and no flush sees part of it.
    void storeMany(std::span<const SettingValue> values);

    // Writes pending changes now. Returns false (changes stay pending) when the file cannot be
    // written. Never call it while holding mutexSaveSettings.
    bool flush();
    bool hasPendingChanges() const;
    const std::filesystem::path& file() const { return file_; }
    // The file written: the path, or the file its symbolic link names.
    std::filesystem::path writtenFile() const;

    // Removes the key (a secret of an older version), writes the file at once and blanks the key's
    // value in the moved-aside copies beside it. False when the file could not be written (the
    // removal then stays pending).
    bool eraseEverywhere(Key key);

    // What the user is told about, at most once each per run: the file was damaged or unreadable and
    // moved aside (detail: the copy), it could not be read nor moved aside, or is a link to nothing
    // (detail: the path; settings are not saved this run), a change could not be written (detail:
    // the reason).
    enum class Problem { MovedAside, NotRead, NotWritten };
    using ProblemHandler = std::function<void(Problem, const std::string& detail)>;
    // Problems found before a handler was set reach it at once. Called outside the store's locks,
    // on the thread that met the problem.
    void setProblemHandler(ProblemHandler handler);

    // First-run writer: stores the 1092 first-run values, localised through the shared Localizer,
    // and writes the file once.
    void Settings_WriteDefaultValues();
    // The same with a given localisation table.
    void Settings_WriteDefaultValues(const Localizer& localizer);

    // Named accessors of the keys outside the grids.
#define SIGNALCAST_ACCESSORS(name)                                                                           \
    void StoreSettings_##name(std::optional<std::string> value) { store(PlainKey::name, std::move(value)); } \
    std::optional<std::string> ReadSettings_##name() const { return read(PlainKey::name); }
    SIGNALCAST_PLAIN_SETTINGS_KEYS(SIGNALCAST_ACCESSORS)
#undef SIGNALCAST_ACCESSORS

    // $XDG_CONFIG_HOME/signalcast/settings.json, or ~/.config/signalcast/settings.json.
    static std::filesystem::path defaultFile();
    // The process-wide store on the default file, without a loop; the composition root installs
    // its own (with the main loop) before anything else uses the store.
    static std::shared_ptr<ConfigurationSettings> createShared();

private:
    struct Entry {
        std::uint64_t order = 0;  // position in the file: first store or first appearance
        bool isText = true;
        std::string value;                      // the text, or the JSON text of a non-text entry
        std::optional<std::string> numberText;  // what a numeric entry reads as
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using EntryMap = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;

    void load();
    bool readFile(std::string& text);
    void moveAside(std::string_view reason);
    void keepWhatWasRead();
    void fillMissingDefaults(const Localizer& localizer);
    void report(Problem problem, std::string detail);
    void setLocked(std::string_view key, std::optional<std::string>&& value);
    void scheduleSave();
    bool writeFile(const std::string& text, bool log);
    bool flushImpl(bool log);

    const std::filesystem::path file_;
    std::filesystem::path target_;  // set by load(), then fixed
    MainLoop* const loop_;

    mutable std::shared_mutex mutex_;  // guards entries_, nextOrder_, changes_
    EntryMap entries_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t changes_ = 0;

    std::mutex writeMutex_;  // one file write at a time, snapshots written in order
    std::uint64_t savedChanges_ = 0;
    bool writeBlocked_ = false;  // an unreadable file could not be moved aside: never replace it

    std::mutex problemMutex_;
    ProblemHandler handler_;
    std::vector<std::pair<Problem, std::string>> heldProblems_;
    bool toldNotWritten_ = false;

    std::mutex timerMutex_;
    bool timerPending_ = false;
    MainLoop::TimerId timer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ConfigurationSettings& sharedConfigurationSettings();
