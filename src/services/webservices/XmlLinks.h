#pragma once
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The <Link token="..." href="..."/> entries of an autodiscovery document, read under the
// document element's child `container` ("root" or "user"). Element names are matched exactly
// first, then without regard to case; one link reads as a list of one. nullopt when the body is
// not an XML document or nests too deep.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadAutodiscoveryLinks(
    std::string_view body, std::string_view container);

// Parses XML received from a server into doc; false when it is not a document or exceeds the
// limits for outside documents (checked before the tree is built).
bool LoadOutsideXml(pugi::xml_document& doc, std::string_view text);

// The child element named `name`, else the first whose name equals it without regard to ASCII case.
pugi::xml_node XmlChildNamed(const pugi::xml_node& parent, std::string_view name);
