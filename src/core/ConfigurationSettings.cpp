/*
 * Keeps the settings in an in-memory map guarded by a shared mutex and saves them as a JSON
 * object. The constructor runs load(), which resolves a symbolic link, removes leftover
 * temporaries, reads the file up to a size cap and parses it; a damaged file is renamed aside,
 * defaults are filled and a rewrite is scheduled. Each store goes through setLocked, which bumps
 * changes_ only on a real change; scheduleSave then arms one delayed timer on the loop's thread,
 * and the timer calls flush. flushImpl snapshots the map, writes it in first-appearance order, and
 * raises savedChanges_ to the snapshot's count, so a change made during the write stays pending.
 * Problems go to the handler, or are held until one is set.
 */
#include "core/ConfigurationSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/AtomicFile.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/ProcessWide.h"
#include "core/SettingsFileReader.h"
#include "core/SharedLocks.h"
#include "core/XdgPaths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// UTC time in a compact form with one-second resolution, so two calls in the same second give the
// same text; moveAside then adds a numbered suffix.
std::string utcStamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// A temporary file of an interrupted write: the settings file's name, ".tmp-" and six characters.
bool isOurTemporary(const std::string& name, const std::string& settingsName) {
    const std::string prefix = settingsName + ".tmp-";
    // For "settings.json" the prefix "settings.json.tmp-" has 18 characters, so only names of
    // exactly 24 characters that start with it match.
    return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

// Removes the temporary files an interrupted write left beside file: they hold full copies of the
// settings.
void removeStaleTemporaries(const fs::path& file) {
    std::error_code ec;
    // A bare file name has an empty parent, which means the current directory.
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string settingsName = file.filename().string();
    // Iteration stops at the first error; a folder that cannot be opened removes nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!isOurTemporary(it->path().filename().string(), settingsName) || !it->is_regular_file(e))
            continue;
        // is_regular_file follows links, so a link to a regular file passes the check above; it is
        // skipped here and only real files are removed.
        if (it->is_symlink(e)) continue;
        fs::remove(it->path(), e);
        sharedDebugLog().WriteToLogFile("ConfigurationSettings: removed the temporary file " +
                                        it->path().string() + " of an interrupted write");
    }
}

// Blanks the text value of every top-level-looking member named key in a settings text that may be
// damaged: "key" : "..." becomes "key" : "". True when something changed.
bool blankMember(std::string& text, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    bool changed = false;
    // Each search starts one past the last match, so every occurrence is checked, including those
    // after a replaced value.
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        std::size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // A quoted key not followed by a colon is a value or part of one, so it is left alone.
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        std::size_t end = i + 1;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        end = std::min(end + 1, text.size());  // a value cut off by the damage runs to the end
        // A value that is already "" counts as no change, so a file whose values are all blank is
        // not rewritten.
        if (end - i == 2) continue;
        // For "key" : "abc", the five characters "abc" (with their quotes) become the two
        // characters "".
        text.replace(i, end - i, "\"\"");
        changed = true;
    }
    return changed;
}

}  // namespace

ConfigurationSettings::ConfigurationSettings(fs::path file, MainLoop* loop)
    : file_(std::move(file)), loop_(loop) {
    load();
}

ConfigurationSettings::~ConfigurationSettings() {
    *alive_ = false;
    {
        std::lock_guard lock(timerMutex_);
        // A start handed to the loop may not have run yet, so timer_ can still be 0 and there is
        // no timer to stop.
        if (loop_ && timerPending_ && timer_ != 0) loop_->stopTimer(timer_);
    }
    // No debug-log lines here: at process exit the log may already be gone.
    flushImpl(false);
}

fs::path ConfigurationSettings::defaultFile() {
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / "signalcast" / "settings.json";
}

std::shared_ptr<ConfigurationSettings> ConfigurationSettings::createShared() {
    return std::make_shared<ConfigurationSettings>(defaultFile());
}

ConfigurationSettings& sharedConfigurationSettings() { return ProcessWide<ConfigurationSettings>::get(); }

fs::path ConfigurationSettings::writtenFile() const {
    std::shared_lock lock(mutex_);
    return target_;
}

void ConfigurationSettings::load() {
    // The path itself is written unless a link at it resolves below.
    target_ = file_;
    removeStaleTemporaries(file_);
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(file_, ec);
    // A missing file is a first run: nothing is read and no write is scheduled.
    if (link.type() == fs::file_type::not_found) return;  // first run
    if (link.type() == fs::file_type::symlink) {
        const fs::path target = fs::canonical(file_, ec);
        if (ec) {
            // Never replace the link: the file it names may be on a drive that is not there yet.
            writeBlocked_ = true;
            sharedDebugLog().WriteToLogFile("ConfigurationSettings: " + file_.string() +
                                            " is a link to a file that cannot be reached (" + ec.message() +
                                            "); settings will not be saved");
            // The defaults still fill memory, so reads work even though nothing is saved.
            keepWhatWasRead();
            report(Problem::NotRead, file_.string());
            return;
        }
        target_ = target;
        // The temporaries of a linked file sit beside the file it names, not beside the link.
        removeStaleTemporaries(target_);
    }

    std::string text;
    if (!readFile(text)) {
        // strerror(errno) is evaluated before moveAside runs, so the reason is the read failure's.
        moveAside("cannot be read (" + std::string(std::strerror(errno)) + ")");
        keepWhatWasRead();
        return;
    }

    SettingsFileReader::Reading reading = SettingsFileReader::read(text);
    // A damaged file is moved aside, but the members read from it are still used below.
    if (!reading.intact) moveAside(reading.nestedTooDeep ? "nested too deep" : "cannot be parsed");

    {
        std::unique_lock lock(mutex_);
        for (auto& m : reading.members) {
            auto [it, inserted] = entries_.try_emplace(std::move(m.key));
            // A key that appears twice keeps the position of its first appearance and the value of
            // its last: for a, b, a the order is a=0, b=1.
            if (inserted) it->second.order = nextOrder_++;
            it->second.isText = m.isText;
            it->second.value = std::move(m.value);
            it->second.numberText = std::move(m.numberText);
        }
    }
    // An intact file needs no rewrite; a damaged one is rewritten whole.
    if (!reading.intact) keepWhatWasRead();
}

// After a damaged file was moved aside: what it lacked gets its first-run value (so the next start
// is not a partial first run), and the whole is written anew.
void ConfigurationSettings::keepWhatWasRead() {
    {
        std::unique_lock lock(mutex_);
        // The bump makes the next flush write even when no default is missing.
        ++changes_;
    }
    fillMissingDefaults(sharedLocalizer());
    scheduleSave();
}

// Reads the settings file (a regular file of at most kMaxFileSize bytes); false with errno set.
bool ConfigurationSettings::readFile(std::string& text) {
    // O_NONBLOCK keeps a pipe at the path from hanging the open.
    const int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize)) {
        // A file over the cap gives EFBIG; anything that is not a regular file gives EINVAL.
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        ok = false;
    }
    while (ok) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // The size is checked before each append, so a file that grew after fstat stops once the
        // text already passes the cap.
        if (n < 0 || text.size() > kMaxFileSize) {
            if (n >= 0) errno = EFBIG;
            ok = false;
        }
        // End of file (0) leaves ok true; an error leaves it false.
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    // close may change errno, so the caller's errno is kept across it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void ConfigurationSettings::moveAside(std::string_view reason) {
    fs::path target = target_;
    target += ".corrupt-" + utcStamp();
    std::error_code ec;
    // symlink_status counts even a dangling link as a taken name; at most 99 numbered names are
    // tried.
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)) && n < 100; ++n) {
        target = target_;
        target += ".corrupt-" + utcStamp() + "-" + std::to_string(n);
    }
    // If the damaged file cannot be renamed, it must never be replaced, so all writes are blocked.
    fs::rename(target_, target, ec);
    if (ec) {
        writeBlocked_ = true;
        sharedDebugLog().WriteToLogFile("ConfigurationSettings: settings file " + std::string(reason) +
                                        " and could not be moved aside (" + ec.message() +
                                        "); settings will not be saved");
        report(Problem::NotRead, target_.string());
        return;
    }
    sharedDebugLog().WriteToLogFile("ConfigurationSettings: settings file " + std::string(reason) +
                                    ", moved aside to " + target.string());
    report(Problem::MovedAside, target.string());
}

void ConfigurationSettings::setProblemHandler(ProblemHandler handler) {
    std::vector<std::pair<Problem, std::string>> held;
    {
        std::lock_guard lock(problemMutex_);
        handler_ = handler;
        held.swap(heldProblems_);
    }
    // Held problems reach the new handler in the order they happened, outside problemMutex_, so
    // the handler may call back into the store.
    if (handler)
        for (auto& [problem, detail] : held) handler(problem, detail);
}

void ConfigurationSettings::report(Problem problem, std::string detail) {
    ProblemHandler handler;
    {
        std::lock_guard lock(problemMutex_);
        // NotWritten is reported only once per run; the flag is set even while the report is held.
        if (problem == Problem::NotWritten && std::exchange(toldNotWritten_, true)) return;
        if (!handler_) {
            heldProblems_.emplace_back(problem, std::move(detail));
            return;
        }
        handler = handler_;
    }
    handler(problem, detail);
}

bool ConfigurationSettings::eraseEverywhere(Key key) {
    store(key, std::nullopt);
    // The removal is written at once rather than after kSaveDelay.
    const bool written = flush();
    const fs::path target = writtenFile();
    // Matches the names moveAside gives to damaged copies.
    const std::string prefix = target.filename().string() + ".corrupt-";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
        std::string text;
        {
            std::ifstream in(it->path(), std::ios::binary);
            if (!in) continue;
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!blankMember(text, key.name())) continue;
        // A copy that cannot be rewritten is only logged; the result reflects the main file alone.
        if (!writeFileAtomically(it->path(), text))
            sharedDebugLog().WriteToLogFile("ConfigurationSettings: cannot rewrite " + it->path().string() +
                                            " (" + std::strerror(errno) + ")");
    }
    return written;
}

// The caller holds mutex_ exclusively; changes_ grows only when an entry is really added, changed
// or removed.
void ConfigurationSettings::setLocked(std::string_view key, std::optional<std::string>&& value) {
    if (!value) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return;
        entries_.erase(it);
        ++changes_;
        return;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(key), Entry{}).first;
        it->second.order = nextOrder_++;
    } else if (it->second.isText && it->second.value == *value) {
        return;
    }
    it->second.isText = true;
    it->second.value = std::move(*value);
    it->second.numberText.reset();
    ++changes_;
}

void ConfigurationSettings::store(Key key, std::optional<std::string> value) {
    {
        std::unique_lock lock(mutex_);
        const auto before = changes_;
        setLocked(key.name(), std::move(value));
        // Nothing changed, so no save is scheduled.
        if (changes_ == before) return;
    }
    scheduleSave();
}

void ConfigurationSettings::storeMany(std::span<const SettingValue> values) {
    {
        std::unique_lock lock(mutex_);
        const auto before = changes_;
        // The whole group is applied under one exclusive lock; an empty value removes its key.
        for (const auto& v : values) setLocked(v.key.name(), std::optional<std::string>(v.value));
        if (changes_ == before) return;
    }
    scheduleSave();
}

std::optional<std::string> ConfigurationSettings::read(Key key) const {
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(key.name());
    if (it == entries_.end()) return std::nullopt;
    if (it->second.isText) return it->second.value;
    // A non-text entry reads as its number's text, or as nothing when it is not a number.
    return it->second.numberText;
}

bool ConfigurationSettings::hasPendingChanges() const {
    std::shared_lock lock(mutex_);
    return changes_ != savedChanges_;
}

void ConfigurationSettings::scheduleSave() {
    // Without a loop, only flush() and the destructor write.
    if (!loop_) return;
    std::lock_guard lock(timerMutex_);
    // Only one timer is armed at a time; later stores ride along with the pending write.
    if (timerPending_) return;
    timerPending_ = true;
    const std::weak_ptr<bool> alive = alive_;
    auto onTimer = [this, alive] {
        if (!alive.lock()) return;
        {
            std::lock_guard t(timerMutex_);
            // Cleared before flush(), so a store made during the write arms a new timer.
            timerPending_ = false;
            timer_ = 0;
        }
        flush();
    };
    // Timers belong to the loop's thread; a store on a worker thread hands the start over.
    if (loop_->isMainThread()) {
        timer_ = loop_->startTimer(kSaveDelay, false, std::move(onTimer));
    } else {
        loop_->post([this, alive, onTimer = std::move(onTimer)]() mutable {
            if (!alive.lock()) return;
            std::lock_guard t(timerMutex_);
            timer_ = loop_->startTimer(kSaveDelay, false, std::move(onTimer));
        });
    }
}

bool ConfigurationSettings::flush() { return flushImpl(true); }

bool ConfigurationSettings::flushImpl(bool log) {
    // Held across both snapshot and write, so snapshots reach the file in the order they were
    // taken.
    std::unique_lock write(writeMutex_);
    std::string text;
    std::uint64_t snapshot = 0;
    {
        // Bulk saves hold mutexSaveSettings for all their stores: the snapshot sees all or none.
        std::lock_guard save(mutexSaveSettings);
        std::shared_lock lock(mutex_);
        // Nothing pending: success without touching the disk.
        if (changes_ == savedChanges_) return true;
        if (writeBlocked_) {
            errno = EROFS;
            return false;
        }
        snapshot = changes_;
        std::vector<const EntryMap::value_type*> ordered;
        ordered.reserve(entries_.size());
        for (const auto& e : entries_) ordered.push_back(&e);
        // Entries are written in first-store or first-appearance order, not in the map's order.
        std::sort(ordered.begin(), ordered.end(),
                  [](auto* a, auto* b) { return a->second.order < b->second.order; });
        text.reserve(entries_.size() * 48);
        text += "{";
        bool first = true;
        for (const auto* e : ordered) {
            text += first ? "\n  " : ",\n  ";
            first = false;
            text += SettingsFileReader::jsonText(json(e->first));
            text += ": ";
            // A non-text entry is written back as its stored JSON text, unchanged.
            text += e->second.isText ? SettingsFileReader::jsonText(json(e->second.value)) : e->second.value;
        }
        text += "\n}\n";
    }
    if (!writeFile(text, log)) {
        const std::string reason = std::strerror(errno);
        // Released before report(), so a handler that calls flush() does not deadlock.
        write.unlock();
        if (log) report(Problem::NotWritten, reason);
        return false;
    }
    std::unique_lock lock(mutex_);
    // A store made after the snapshot raised changes_ above it, so that change stays pending.
    savedChanges_ = std::max(savedChanges_, snapshot);
    return true;
}

bool ConfigurationSettings::writeFile(const std::string& text, bool log) {
    const fs::path target = writtenFile();
    const auto fail = [&](const std::string& what) {
        const int saved = errno;
        if (log)
            sharedDebugLog().WriteToLogFile("ConfigurationSettings: " + what + " (" + std::strerror(saved) +
                                            ")");
        errno = saved;
        return false;
    };
    const fs::path dir = target.parent_path();
    std::error_code ec;
    if (!dir.empty() && !fs::is_directory(dir, ec)) {
        // Parents get default modes; only the last folder is made with 0700.
        fs::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot create " + dir.string());
    }
    if (!writeFileAtomically(target, text)) return fail("cannot write " + target.string());
    return true;
}
