// XML from servers: autodiscovery documents and the web-ticket service's metadata.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/webservices/WebTicketSoap.h"
#include "services/webservices/XmlLinks.h"

// Feeds the same bytes to every reader: the autodiscovery links under two names, then the bearer
// location read from the whole text and from the service element the text yields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ReadAutodiscoveryLinks(text, "user");
    (void)ReadAutodiscoveryLinks(text, "root");
    (void)WebTicketSoap::wsFedBearerLocation(text);
    (void)WebTicketSoap::wsFedBearerLocation(WebTicketSoap::serviceElement(text));
    return 0;
}
