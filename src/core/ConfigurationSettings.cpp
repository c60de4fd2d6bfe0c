#include "core/ConfigurationSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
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
#include "core/MyStringUtils.h"
#include "core/ProcessWide.h"
#include "core/SharedLocks.h"
#include "core/XdgPaths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Nesting deeper than this inside one entry is not kept (writing it back would recurse too deep).
constexpr std::size_t kMaxNesting = MyStringUtils::kMaxNesting;

std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Decimal text of a floating-point entry: integral values without a fraction, others in the
// shortest form that reads back; nothing for infinities and NaN.
std::optional<std::string> decimalText(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return std::string(buf);
    }
    return dumpJson(json(d));
}

// Replaces every byte that is not part of well-formed UTF-8 by U+FFFD, so the rest of a damaged file
// can still be read.
std::string repairUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        bool ok = len > 0 && i + len <= in.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) ok = false;
        }
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Reads the top-level object of a settings file member by member. Members completed before an
// error are kept, so a truncated or damaged file still yields what it holds intact.
class FileReader {
public:
    struct Member {
        std::string key;
        bool isText;
        std::string value;
        std::optional<std::string> numberText;
    };
    std::vector<Member> members;
    bool topIsObject = false;
    bool failed = false;  // a parse error, or the top level is not an object
    bool droppedNesting = false;

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool b) { return scalar(json(b)); }
    bool number_integer(json::number_integer_t v) {
        if (depth_ == 1) return commit({key_, false, std::to_string(v), std::to_string(v)});
        return scalar(json(v));
    }
    bool number_unsigned(json::number_unsigned_t v) {
        if (depth_ == 1) return commit({key_, false, std::to_string(v), std::to_string(v)});
        return scalar(json(v));
    }
    bool number_float(json::number_float_t v, const json::string_t& lexeme) {
        // The lexeme goes back to the file unchanged, so even an out-of-range number survives.
        if (depth_ == 1) return commit({key_, false, lexeme, decimalText(v)});
        return scalar(json(v));
    }
    bool string(json::string_t& s) {
        if (depth_ == 1) return commit({key_, true, std::move(s), std::nullopt});
        return scalar(json(std::move(s)));
    }
    bool binary(json::binary_t&) { return scalar(json()); }
    bool start_object(std::size_t) {
        if (depth_ == 0) {
            topIsObject = true;
            depth_ = 1;
            return true;
        }
        return open(json::object());
    }
    bool key(json::string_t& k) {
        if (depth_ == 1)
            key_ = std::move(k);
        else
            pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            failed = true;
            return false;
        }
        return open(json::array());
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        failed = true;
        errorPosition = position;
        return false;
    }
    std::size_t errorPosition = 0;  // bytes read when the error was met

private:
    bool commit(Member m) {
        members.push_back(std::move(m));
        return true;
    }
    // Adds a value to the innermost open container; returns where it sits.
    json* add(json v) {
        json* parent = stack_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(v));
            return &parent->back();
        }
        json& slot = (*parent)[pendingKey_];
        slot = std::move(v);
        return &slot;
    }
    bool scalar(json v) {
        if (depth_ == 0) {
            failed = true;
            return false;
        }
        if (depth_ == 1) return commit({key_, false, dumpJson(v), std::nullopt});
        if (!damaged_) add(std::move(v));
        return true;
    }
    bool open(json container) {
        ++depth_;
        if (depth_ == 2) {
            nested_ = std::move(container);
            stack_.assign(1, &nested_);
            damaged_ = false;
            return true;
        }
        if (damaged_) return true;
        if (depth_ - 1 > kMaxNesting) {
            damaged_ = true;
            droppedNesting = true;
            return true;
        }
        stack_.push_back(add(std::move(container)));
        return true;
    }
    bool close() {
        if (depth_ == 1) {
            depth_ = 0;
            return true;
        }
        if (!damaged_) stack_.pop_back();
        --depth_;
        if (depth_ == 1) {
            if (!damaged_) commit({key_, false, dumpJson(nested_), std::nullopt});
            damaged_ = false;
            stack_.clear();
            nested_ = json();
        }
        return true;
    }

    std::size_t depth_ = 0;
    std::string key_;
    std::string pendingKey_;
    json nested_;
    std::vector<json*> stack_;
    bool damaged_ = false;  // the member being read nests too deep and is dropped
};

// Where reading a damaged text starts again after an error met at errorAt: the first line from
// the one holding the error on that begins with a key (the writer puts each top-level member on a
// line of its own) and lies after `after`, the line the failed piece began with. npos when none.
std::size_t nextMemberLine(const std::string& text, std::size_t after, std::size_t errorAt) {
    const std::size_t lastRead = errorAt > 0 ? std::min(errorAt - 1, text.size() - 1) : 0;
    const std::size_t breakBefore = lastRead > 0 ? text.rfind('\n', lastRead - 1) : std::string::npos;
    for (std::size_t line = breakBefore == std::string::npos ? 0 : breakBefore + 1; line < text.size();) {
        const std::size_t first = text.find_first_not_of(" \t", line);
        if (line > after && first != std::string::npos && text[first] == '"') return line;
        const std::size_t lineBreak = text.find('\n', line);
        if (lineBreak == std::string::npos) break;
        line = lineBreak + 1;
    }
    return std::string::npos;
}

// Reads every member a damaged settings text still holds: after an error, reading starts again
// at the next member's line, as an object of its own (the line break before it becomes "{").
std::vector<FileReader::Member> readDamaged(std::string text) {
    std::vector<FileReader::Member> members;
    std::size_t pieceLine = 0;  // where the piece being read begins
    std::size_t pieceStart = 0;
    for (;;) {
        FileReader reader;
        json::sax_parse(text.data() + pieceStart, text.data() + text.size(), &reader);
        for (auto& m : reader.members) members.push_back(std::move(m));
        if (!reader.failed || !reader.topIsObject) break;
        const std::size_t line = nextMemberLine(text, pieceLine, pieceStart + reader.errorPosition);
        if (line == std::string::npos) break;
        text[line - 1] = '{';
        pieceLine = line;
        pieceStart = line - 1;
    }
    return members;
}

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
    return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

// Removes the temporary files an interrupted write left beside file: they hold full copies of the
// settings.
void removeStaleTemporaries(const fs::path& file) {
    std::error_code ec;
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string settingsName = file.filename().string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!isOurTemporary(it->path().filename().string(), settingsName) || !it->is_regular_file(e))
            continue;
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
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        std::size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        std::size_t end = i + 1;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        end = std::min(end + 1, text.size());  // a value cut off by the damage runs to the end
        if (end - i == 2) continue;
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
    target_ = file_;
    removeStaleTemporaries(file_);
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(file_, ec);
    if (link.type() == fs::file_type::not_found) return;  // first run
    if (link.type() == fs::file_type::symlink) {
        const fs::path target = fs::canonical(file_, ec);
        if (ec) {
            // Never replace the link: the file it names may be on a drive that is not there yet.
            writeBlocked_ = true;
            sharedDebugLog().WriteToLogFile("ConfigurationSettings: " + file_.string() +
                                            " is a link to a file that cannot be reached (" + ec.message() +
                                            "); settings will not be saved");
            keepWhatWasRead();
            report(Problem::NotRead, file_.string());
            return;
        }
        target_ = target;
        removeStaleTemporaries(target_);
    }

    std::string text;
    if (!readFile(text)) {
        moveAside("cannot be read (" + std::string(std::strerror(errno)) + ")");
        keepWhatWasRead();
        return;
    }

    FileReader reader;
    json::sax_parse(text, &reader);
    const bool intact = !reader.failed && reader.topIsObject && !reader.droppedNesting;
    if (!intact) {
        moveAside(reader.droppedNesting ? "nested too deep" : "cannot be parsed");
        // Keep every complete member, reading past damaged bytes and damaged members.
        reader = FileReader();
        reader.members = readDamaged(repairUtf8(text));
    }

    {
        std::unique_lock lock(mutex_);
        for (auto& m : reader.members) {
            auto [it, inserted] = entries_.try_emplace(std::move(m.key));
            if (inserted) it->second.order = nextOrder_++;
            it->second.isText = m.isText;
            it->second.value = std::move(m.value);
            it->second.numberText = std::move(m.numberText);
        }
    }
    if (!intact) keepWhatWasRead();
}

// After a damaged file was moved aside: what it lacked gets its first-run value (so the next start
// is not a partial first run), and the whole is written anew.
void ConfigurationSettings::keepWhatWasRead() {
    {
        std::unique_lock lock(mutex_);
        ++changes_;
    }
    fillMissingDefaults(sharedLocalizer());
    scheduleSave();
}

// Reads the settings file (a regular file of at most kMaxFileSize bytes); false with errno set.
bool ConfigurationSettings::readFile(std::string& text) {
    const int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize)) {
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        ok = false;
    }
    while (ok) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > kMaxFileSize) {
            if (n >= 0) errno = EFBIG;
            ok = false;
        }
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void ConfigurationSettings::moveAside(std::string_view reason) {
    fs::path target = target_;
    target += ".corrupt-" + utcStamp();
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)) && n < 100; ++n) {
        target = target_;
        target += ".corrupt-" + utcStamp() + "-" + std::to_string(n);
    }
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
    if (handler)
        for (auto& [problem, detail] : held) handler(problem, detail);
}

void ConfigurationSettings::report(Problem problem, std::string detail) {
    ProblemHandler handler;
    {
        std::lock_guard lock(problemMutex_);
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
    const bool written = flush();
    const fs::path target = writtenFile();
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
        if (!writeFileAtomically(it->path(), text))
            sharedDebugLog().WriteToLogFile("ConfigurationSettings: cannot rewrite " + it->path().string() +
                                            " (" + std::strerror(errno) + ")");
    }
    return written;
}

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
        if (changes_ == before) return;
    }
    scheduleSave();
}

void ConfigurationSettings::storeMany(std::span<const SettingValue> values) {
    {
        std::unique_lock lock(mutex_);
        const auto before = changes_;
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
    return it->second.numberText;
}

bool ConfigurationSettings::hasPendingChanges() const {
    std::shared_lock lock(mutex_);
    return changes_ != savedChanges_;
}

void ConfigurationSettings::scheduleSave() {
    if (!loop_) return;
    std::lock_guard lock(timerMutex_);
    if (timerPending_) return;
    timerPending_ = true;
    const std::weak_ptr<bool> alive = alive_;
    auto onTimer = [this, alive] {
        if (!alive.lock()) return;
        {
            std::lock_guard t(timerMutex_);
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
    std::unique_lock write(writeMutex_);
    std::string text;
    std::uint64_t snapshot = 0;
    {
        // Bulk saves hold mutexSaveSettings for all their stores: the snapshot sees all or none.
        std::lock_guard save(mutexSaveSettings);
        std::shared_lock lock(mutex_);
        if (changes_ == savedChanges_) return true;
        if (writeBlocked_) {
            errno = EROFS;
            return false;
        }
        snapshot = changes_;
        std::vector<const EntryMap::value_type*> ordered;
        ordered.reserve(entries_.size());
        for (const auto& e : entries_) ordered.push_back(&e);
        std::sort(ordered.begin(), ordered.end(),
                  [](auto* a, auto* b) { return a->second.order < b->second.order; });
        text.reserve(entries_.size() * 48);
        text += "{";
        bool first = true;
        for (const auto* e : ordered) {
            text += first ? "\n  " : ",\n  ";
            first = false;
            text += dumpJson(json(e->first));
            text += ": ";
            text += e->second.isText ? dumpJson(json(e->second.value)) : e->second.value;
        }
        text += "\n}\n";
    }
    if (!writeFile(text, log)) {
        const std::string reason = std::strerror(errno);
        write.unlock();
        if (log) report(Problem::NotWritten, reason);
        return false;
    }
    std::unique_lock lock(mutex_);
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
        fs::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot create " + dir.string());
    }
    if (!writeFileAtomically(target, text)) return fail("cannot write " + target.string());
    return true;
}
