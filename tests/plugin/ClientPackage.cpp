/*
 * Builds a test package folder with libplist. A dictionary holding the version under both version
 * keys, the identifier and the executable name is written as XML to Contents/Info.plist.
 * create_directories also makes the package folder, so the plist file can then be opened.
 */
#include "ClientPackage.h"

#include <plist/plist.h>

#include <fstream>

void WriteClientPackage(const std::filesystem::path& package, const std::string& version,
                        const std::string& identifier, const std::string& executable) {
    std::filesystem::create_directories(package / "Contents" / "bin");
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleVersion", plist_new_string(version.c_str()));
    plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string(version.c_str()));
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.c_str()));
    plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string(executable.c_str()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    // The string is bounded by the length from plist_to_xml, so it does not depend on a
    // terminator.
    std::ofstream(package / "Contents" / "Info.plist") << std::string(xml, length);
    plist_to_xml_free(xml);
    plist_free(dict);
}
