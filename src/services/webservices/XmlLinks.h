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
// not an XML document.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadAutodiscoveryLinks(
    std::string_view body, std::string_view container);

// The child element named `name`, else the first whose name equals it without regard to ASCII case.
pugi::xml_node XmlChildNamed(const pugi::xml_node& parent, std::string_view name);
