#include "LicenceNotice.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Leading space and tab are stripped, and a trailing carriage return is stripped too, so CRLF
// files read alike: "  OFL-1.1\r" becomes "OFL-1.1"; an all-blank line becomes empty.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The fields of one paragraph that a notice needs.
struct Paragraph {
    std::vector<std::string> files;
    std::string copyright;
    std::string licence;
    bool hasLicence = false;
};

void addFiles(Paragraph& p, const std::string& text) {
    std::istringstream words(text);
    std::string word;
    while (words >> word) p.files.push_back(word);
}

bool covers(const Paragraph& p, const std::string& pattern) {
    for (const std::string& f : p.files)
        if (f == pattern) return true;
    return false;
}

}  // namespace

std::optional<LicenceNotice> readLicenceNotice(const std::string& copyrightFile,
                                               const std::string& filesPattern) {
    std::ifstream in(copyrightFile);
    if (!in) return std::nullopt;
    Paragraph p;
    std::string field;  // the field that continuation lines belong to
    std::string line;
    // The paragraph and field are reset even when nothing is found, so the next paragraph starts
    // empty.
    auto finish = [&]() -> std::optional<LicenceNotice> {
        std::optional<LicenceNotice> found;
        if (p.hasLicence && covers(p, filesPattern)) found = LicenceNotice{p.copyright, p.licence};
        p = Paragraph{};
        field.clear();
        return found;
    };
    while (std::getline(in, line)) {
        if (trim(line).empty()) {  // end of a paragraph
            if (auto notice = finish()) return notice;
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            const std::string text = trim(line);
            if (field == "Files") {
                addFiles(p, text);
            } else if (field == "Copyright" && text != ".") {
                if (!p.copyright.empty()) p.copyright += " ";
                p.copyright += text;
            }
            continue;
        }
        const auto colon = line.find(':');
        // A line with no colon is skipped and the current field is kept.
        if (colon == std::string::npos) continue;
        field = line.substr(0, colon);
        const std::string value = trim(line.substr(colon + 1));
        if (field == "Files") {
            addFiles(p, value);
        } else if (field == "Copyright") {
            p.copyright = value;
        } else if (field == "License") {
            p.licence = value;
            p.hasLicence = true;
            field = "License text";  // its continuation lines are the licence's full text
        }
    }
    // A file that does not end with a blank line still has its last paragraph checked here.
    return finish();
}
