#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// A member of an uncompressed tar archive (ustar): its 512-byte header and its content padded to a
// whole block.
inline std::string TarMember(std::string_view name, std::string_view content) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", std::string(name).c_str());
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011zo", content.size());
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = '0';
    std::snprintf(header + 257, 8, "ustar");
    header[263] = header[264] = '0';
    // The checksum counts its own field as blanks.
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    std::snprintf(header + 148, 8, "%06o", sum);
    header[155] = ' ';
    std::string out(header, 512);
    out += content;
    out.append((512 - content.size() % 512) % 512, '\0');
    return out;
}

// A tar archive of one file.
inline std::string TarOf(std::string_view name, std::string_view content) {
    return TarMember(name, content) + std::string(1024, '\0');
}

// The bytes of a small Debian package as dpkg-deb reads it: an ar archive whose members are
// "debian-binary", control.tar (its control file names package and version) and data.tar holding
// a file with the given text. firstName replaces the first member's name (ar pads names with
// spaces; GNU ar ends them with '/').
inline std::string DebianPackage(std::string_view data = "package bytes",
                                 std::string_view firstName = "debian-binary",
                                 std::string_view package = "signalcast",
                                 std::string_view version = "99.0.0-1") {
    const auto member = [](std::string_view name, std::string_view content) {
        char header[61];
        std::snprintf(header, sizeof header, "%-16.16s%-12s%-6s%-6s%-8s%-10zu`\n", std::string(name).c_str(),
                      "0", "0", "0", "100644", content.size());
        std::string out(header, 60);
        out += content;
        if (content.size() % 2) out += '\n';
        return out;
    };
    const std::string control = "Package: " + std::string(package) + "\nVersion: " + std::string(version) +
                                "\nArchitecture: all\nMaintainer: Signalcast tests <tests@signalcast.test>\n"
                                "Description: a package made by a test\n";
    return "!<arch>\n" + member(firstName, "2.0\n") + member("control.tar", TarOf("./control", control)) +
           member("data.tar", TarOf("./data", data));
}
