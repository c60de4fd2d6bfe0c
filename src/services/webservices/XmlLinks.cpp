/*
 * Reads XML from servers. LoadOutsideXml puts a limits check ahead of parsing, XmlChildNamed
 * tolerates case differences, and ReadAutodiscoveryLinks combines both to collect token and href
 * pairs.
 */
#include "services/webservices/XmlLinks.h"

#include <pugixml.hpp>

#include "core/XmlNesting.h"
#include "services/http/UrlParts.h"

bool LoadOutsideXml(pugi::xml_document& doc, std::string_view text) {
    // The && short-circuits, so a text past the limits never reaches the parser.
    return XmlWithinLimits(text) &&
           doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
}

pugi::xml_node XmlChildNamed(const pugi::xml_node& parent, std::string_view name) {
    if (auto exact = parent.child(std::string(name).c_str())) return exact;
    const std::string lower = asciiLower(name);
    for (auto child : parent.children())
        if (child.type() == pugi::node_element && asciiLower(child.name()) == lower) return child;
    return {};
}

std::optional<std::vector<std::pair<std::string, std::string>>> ReadAutodiscoveryLinks(
    std::string_view body, std::string_view container) {
    pugi::xml_document doc;
    if (!LoadOutsideXml(doc, body) || !doc.document_element()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> links;
    const pugi::xml_node holder = XmlChildNamed(doc.document_element(), container);
    // A readable document without the container or without links gives an empty list, not nullopt,
    // which keeps an empty answer apart from an unreadable one.
    if (!holder) return links;
    const pugi::xml_node first = XmlChildNamed(holder, "link");
    if (!first) return links;
    // children(first.name()) uses the first match's spelling, so links differing from it in case
    // are skipped. A missing attribute reads as an empty string.
    for (auto link : holder.children(first.name()))
        links.emplace_back(link.attribute("token").value(), link.attribute("href").value());
    return links;
}
