#pragma once
#include <optional>
#include <string>

// The copyright and licence of some of a Debian package's files, read from its machine-readable
// copyright file.
struct LicenceNotice {
    std::string strCopyright;
    std::string strLicence;  // the short licence name, e.g. "OFL-1.1"
};

// Reads /usr/share/doc/<package>/copyright (or the file given) and returns the paragraph whose
// "Files:" list holds filesPattern exactly ("*" for a package's main files, or a pattern such as
// "fonts/opentype/public/tex-gyre/texgyreadventor*" in a package that licenses its files one
// family at a time); nothing when no such paragraph has a License field.
std::optional<LicenceNotice> readLicenceNotice(const std::string& copyrightFile,
                                               const std::string& filesPattern = "*");
