#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The bytes of a small Debian package: an ar archive whose members are "debian-binary" and, as
// stand-ins for the tar members, control.tar.gz and data.tar.gz holding the given texts. firstName
// replaces the first member's name (ar pads names with spaces; GNU ar ends them with '/').
inline std::string DebianPackage(std::string_view data = "package bytes",
                                 std::string_view firstName = "debian-binary") {
    const auto member = [](std::string_view name, std::string_view content) {
        char header[61];
        std::snprintf(header, sizeof header, "%-16.16s%-12s%-6s%-6s%-8s%-10zu`\n", std::string(name).c_str(),
                      "0", "0", "0", "100644", content.size());
        std::string out(header, 60);
        out += content;
        if (content.size() % 2) out += '\n';
        return out;
    };
    return "!<arch>\n" + member(firstName, "2.0\n") + member("control.tar.gz", "control") +
           member("data.tar.gz", data);
}
