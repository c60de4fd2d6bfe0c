#include "core/SettingsFileReader.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/MyStringUtils.h"

using json = nlohmann::json;

namespace {

// Nesting deeper than this inside one entry is not kept (writing it back would recurse too deep).
constexpr std::size_t kMaxNesting = MyStringUtils::kMaxNesting;

// Decimal text of a floating-point entry: integral values without a fraction, others in the
// shortest form that reads back; nothing for infinities and NaN.
std::optional<std::string> decimalText(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return std::string(buf);
    }
    return SettingsFileReader::jsonText(json(d));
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
    using Member = SettingsFileReader::Member;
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
        if (depth_ == 1) return commit({key_, false, SettingsFileReader::jsonText(v), std::nullopt});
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
            if (!damaged_) commit({key_, false, SettingsFileReader::jsonText(nested_), std::nullopt});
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
std::vector<SettingsFileReader::Member> readDamaged(std::string text) {
    std::vector<SettingsFileReader::Member> members;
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

}  // namespace

SettingsFileReader::Reading SettingsFileReader::read(const std::string& text) {
    FileReader reader;
    json::sax_parse(text, &reader);
    Reading reading;
    reading.intact = !reader.failed && reader.topIsObject && !reader.droppedNesting;
    reading.nestedTooDeep = reader.droppedNesting;
    // Keep every complete member, reading past damaged bytes and damaged members.
    reading.members = reading.intact ? std::move(reader.members) : readDamaged(repairUtf8(text));
    return reading;
}

std::string SettingsFileReader::jsonText(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}
