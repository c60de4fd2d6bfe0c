// Generates the name display's bitmap fonts from free typefaces:
//   signalcast_fontgen OUTPUT.cpp
// Every font is checked before anything is written; on any failure nothing is written.
#include <fstream>
#include <iostream>
#include <sstream>

#include "FontBuilder.h"
#include "FontPlan.h"
#include "LicenceNotice.h"
#include "Rasteriser.h"
#include "SourceWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.cpp\n";
        return 2;
    }
    // One Rasteriser serves every font of the plan in turn.
    Rasteriser rasteriser;
    std::vector<BuiltFont> fonts;
    std::vector<LicenceNotice> notices;
    // Failures clear ok instead of stopping, so one run reports the problems of all fonts.
    bool ok = true;
    for (const FontSpec& spec : fontPlan()) {
        std::string error;
        auto font = buildFont(spec, rasteriser, error);
        // A font that cannot be built skips its check and licence lookup.
        if (!font) {
            std::cerr << "font " << spec.nFontType << " (" << spec.strTypeface << "): " << error << "\n";
            ok = false;
            continue;
        }
        // Broken rules are reported but the font still gets its licence lookup and log lines.
        for (const std::string& problem : checkFont(*font)) {
            std::cerr << problem << "\n";
            ok = false;
        }
        const auto notice =
            readLicenceNotice("/usr/share/doc/" + spec.strPackage + "/copyright", spec.strCopyrightFiles);
        if (!notice) {
            std::cerr << "font " << spec.nFontType << ": no licence found for " << spec.strPackage << "\n";
            ok = false;
            continue;
        }
        // Sizes are kept in 1/64 pixel and shown in pixels, e.g. 1408 / 64 = 22.
        std::cout << "font " << spec.nFontType << ": " << spec.strTypeface << " at "
                  << static_cast<double>(font->nWidth64) / 64.0 << " x "
                  << static_cast<double>(font->nHeight64) / 64.0 << " px, " << font->strHinting << "\n";
        for (const std::string& note : font->notes) std::cout << "  " << note << "\n";
        fonts.push_back(std::move(*font));
        notices.push_back(*notice);
    }
    // The output file is never opened on failure, so an existing one is left as it was.
    if (!ok) return 1;

    // The whole source is built in memory first, so the file is only truncated once there is text
    // to write.
    std::ostringstream text;
    writeFontSource(text, fonts, notices);
    std::ofstream out(argv[1], std::ios::trunc);
    out << text.str();
    out.close();
    // Closing flushes, so this check catches a failed open as well as a failed write.
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
