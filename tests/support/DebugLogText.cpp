/*
 * Strips the leading time stamp from each line of a log text, one line at a time, and reads a log
 * file whole in binary before stripping it.
 */
#include "support/DebugLogText.h"

#include <fstream>
#include <iterator>
#include <regex>

std::string WithoutTimeStamps(std::string_view text) {
    // Each piece fed to the regex is one line, so the ^ anchor can only match at that line's
    // start.
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A piece keeps its own '\n'; a last line without one runs to the end of the text.
        end = end == std::string_view::npos ? text.size() : end + 1;
        out += std::regex_replace(std::string(text.substr(start, end - start)), stamp, "",
                                  std::regex_constants::format_first_only);
        start = end;
    }
    return out;
}

std::string DebugLogMessages(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return WithoutTimeStamps(std::string(std::istreambuf_iterator<char>(in), {}));
}
