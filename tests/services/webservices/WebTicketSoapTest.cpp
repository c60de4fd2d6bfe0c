/*
 * Checks how WebTicketSoap builds its SOAP request bodies and how it reads replies and service
 * metadata. The first test builds four request bodies and parses each with pugixml. It flattens
 * each into an element outline, joins the outlines with separator lines and compares the result
 * with a fixture file. The second test uses no XML parser: it checks the plain-text helpers
 * directly, then runs a table of WSDL fragments through serviceElement followed by
 * wsFedBearerLocation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "services/webservices/WebTicketSoap.h"

namespace {
using namespace WebTicketSoap;

// One line per element in document order: "<name attr=value ...>" and its text, if any.
void outline(const pugi::xml_node& node, std::string& out) {
    // Walks depth-first in document order. Children are appended right after their parent without
    // indentation, so the outline records order and attributes but not nesting depth.
    for (const auto& child : node.children()) {
        // Text, comments and any other non-element nodes are dropped, so only element structure,
        // attributes and leading text reach the outline.
        if (child.type() != pugi::node_element) continue;
        out += std::string("<") + child.name();
        for (const auto& attribute : child.attributes())
            out += std::string(" ") + attribute.name() + "=" + attribute.value();
        out += ">";
        // Text is recorded only when it is the element's first child, so an element that begins
        // with a child element contributes no text.
        if (child.first_child().type() == pugi::node_pcdata) out += child.child_value();
        out += "\n";
        outline(child, out);
    }
}

// The four request bodies keep the element order, prefixes and namespaces the servers expect
// (fixtures/webticket-bodies.txt); the user's name and password stay character data.
TEST(WebTicketSoap, RequestBodiesHaveTheShapeTheServersExpect) {
    // The distinct one-letter values let the fixture show exactly which element receives the
    // creation time and which the expiry.
    const Timestamp time{"C", "E"};
    std::string all;
    // The user name "u&" and password "p<" go through escaping, so a body that inserted them raw
    // would fail to parse or change the outline.
    for (const std::string& body :
         {metadataRequest("https://w.test/mex"),
          usernameTokenRequest("https://sts.test/x", "urn:federation:MicrosoftOnline", "u&", "p<", time,
                               true),
          federatedTokenRequest("https://login.test/rst2.srf", "https://w.test/b",
                                "<saml:Assertion>A</saml:Assertion>"),
          issueRequest("https://w.test/b", "u&", "<T/>", "PS", time)}) {
        // Only catches a single space between a closing and an opening tag.
        EXPECT_EQ(body.find("> <"), std::string::npos) << "no white space between elements";
        pugi::xml_document doc;
        // ASSERT stops the test at the first body that does not parse, and prints that body.
        ASSERT_TRUE(doc.load_string(body.c_str())) << body;
        outline(doc, all);
        all += "----\n";
    }
    // If the fixture cannot be opened, expected stays empty and the comparison below fails instead
    // of passing silently.
    std::ifstream in(std::string(SIGNALCAST_WEBSERVICES_FIXTURES) + "/webticket-bodies.txt");
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(all, expected.str());
    // rfind(prefix, 0) == 0 tests "starts with": the metadata request begins directly with its
    // envelope.
    EXPECT_EQ(metadataRequest("x").rfind("<soap12:Envelope", 0), 0u) << "no XML declaration";
    // The issue request still begins with the declaration when its token and its last text
    // argument are empty.
    EXPECT_EQ(issueRequest("x", "u", "", "", time).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:", 0),
              0u);
}

TEST(WebTicketSoap, ReadsRepliesByPlainTextSearch) {
    EXPECT_EQ(textBetween("a<x>1</x><x>2</x>", "<x>", "</x>"), "1");
    // Without the end marker there is no result, not the rest of the string.
    EXPECT_EQ(textBetween("<x>1", "<x>", "</x>"), std::nullopt);
    // The end marker is searched only after the start marker, so an end marker that comes earlier
    // does not count.
    EXPECT_EQ(textBetween("</x><x>", "<x>", "</x>"), std::nullopt);
    // Only &, < and > are replaced; quotes and apostrophes pass through unchanged.
    EXPECT_EQ(escapeXml("a&b<c>d\"'"), "a&amp;b&lt;c&gt;d\"'");
    // Timestamps: 300 s apart, milliseconds, UTC.
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797069599999));
    const Timestamp t = Timestamp::at(at);
    EXPECT_EQ(t.created, "2026-12-12T09:59:59.999Z");
    EXPECT_EQ(t.expires, "2026-12-12T10:04:59.999Z");

    const struct {
        const char* what;
        std::string metadata;
        std::string location;
    } cases[] = {
        {"a lone port",
         "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"WsFedBearer\"><soap:address "
         "location=\"L\"/></wsdl:port></wsdl:service>",
         "L"},
        {"the last of two matching ports",
         "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"WsFedBearer\"><soap:address "
         "location=\"1\"/>"
         "</wsdl:port><wsdl:port name=\"WsFedBearer\"><soap:address "
         "location=\"2\"/></wsdl:port></wsdl:service>",
         "2"},
        {"ports in another case",
         "<wsdl:service name=\"WebTicketService\"><WSDL:PORT name=\"WsFedBearer\"><soap:address "
         "location=\"C\"/></WSDL:PORT></wsdl:service>",
         "C"},
        {"names compared exactly",
         "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"wsfedbearer\"><soap:address "
         "location=\"x\"/></wsdl:port></wsdl:service>",
         ""},
        {"an element without its end tag",
         "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"WsFedBearer\">", ""},
        {"another service", "<wsdl:service name=\"Other\"><wsdl:port name=\"WsFedBearer\"/></wsdl:service>",
         ""},
    };
    // An empty expected location means that no matching service or port was found.
    for (const auto& c : cases)
        EXPECT_EQ(wsFedBearerLocation(serviceElement(c.metadata)), c.location) << c.what;
    // serviceElement gives an empty string when no service has the expected name.
    EXPECT_EQ(serviceElement("<wsdl:service name=\"Other\"></wsdl:service>"), "");
}

}  // namespace
