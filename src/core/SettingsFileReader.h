#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// Reads the text of a settings file: the members of its top-level object, in file order. A text
// that is damaged (not JSON, not an object, bytes that are not UTF-8, an entry nested too deep)
// still gives every complete member it holds: after an error, reading goes on at the next line
// that begins with a key (the writer puts each top-level member on a line of its own).
class SettingsFileReader {
public:
    struct Member {
        std::string key;
        bool isText;
        std::string value;                      // the text, or the JSON text of a non-text entry
        std::optional<std::string> numberText;  // what a numeric entry reads as
    };
    struct Reading {
        std::vector<Member> members;
        bool intact = false;         // the whole text was read as it stands
        bool nestedTooDeep = false;  // an entry nested deeper than is kept was dropped
    };

    static Reading read(const std::string& text);
    // The JSON text of a value as the file holds it (bytes that are not UTF-8 replaced); the writer
    // uses it too, so what is read is what is written back.
    static std::string jsonText(const nlohmann::json& value);
};
