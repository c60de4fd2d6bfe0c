#pragma once
#include <optional>
#include <string>

// The copyright and licence of a Debian package's main files ("Files: *"), read from its
// machine-readable copyright file.
struct LicenceNotice {
    std::string strCopyright;
    std::string strLicence;  // the short licence name, e.g. "OFL-1.1"
};

// Reads /usr/share/doc/<package>/copyright (or the file given); nothing when it has no "Files: *"
// paragraph with a License field.
std::optional<LicenceNotice> readLicenceNotice(const std::string& copyrightFile);
