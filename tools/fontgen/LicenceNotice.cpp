#include "LicenceNotice.h"

#include <fstream>

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::optional<LicenceNotice> readLicenceNotice(const std::string& copyrightFile) {
    std::ifstream in(copyrightFile);
    if (!in) return std::nullopt;
    LicenceNotice notice;
    bool inMainFiles = false;
    bool inCopyright = false;
    bool haveLicence = false;
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty()) {  // end of a paragraph
            if (inMainFiles && haveLicence) break;
            inMainFiles = false;
            inCopyright = false;
            continue;
        }
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (continuation) {
            if (inCopyright && trim(line) != ".") {
                if (!notice.strCopyright.empty()) notice.strCopyright += " ";
                notice.strCopyright += trim(line);
            }
            continue;
        }
        inCopyright = false;
        if (line.rfind("Files:", 0) == 0) {
            inMainFiles = trim(line.substr(6)) == "*";
        } else if (inMainFiles && line.rfind("Copyright:", 0) == 0) {
            notice.strCopyright = trim(line.substr(10));
            inCopyright = true;
        } else if (inMainFiles && line.rfind("License:", 0) == 0) {
            notice.strLicence = trim(line.substr(8));
            haveLicence = true;
        }
    }
    if (!haveLicence) return std::nullopt;
    return notice;
}
