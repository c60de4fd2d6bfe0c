#include "services/webservices/XmlLinks.h"

#include <pugixml.hpp>

#include "services/http/UrlParts.h"

namespace {
// The child named `name`, else the first whose name equals it without regard to case.
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name) {
    if (auto exact = parent.child(std::string(name).c_str())) return exact;
    for (auto child : parent.children())
        if (child.type() == pugi::node_element && asciiLower(child.name()) == name) return child;
    return {};
}
}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> ReadAutodiscoveryLinks(
    std::string_view body, std::string_view container) {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !doc.document_element()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> links;
    const pugi::xml_node holder = childNamed(doc.document_element(), container);
    if (!holder) return links;
    const pugi::xml_node first = childNamed(holder, "link");
    if (!first) return links;
    for (auto link : holder.children(first.name()))
        links.emplace_back(link.attribute("token").value(), link.attribute("href").value());
    return links;
}
