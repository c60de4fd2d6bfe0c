// The Skype for Business OAuth challenge (WWW-Authenticate) and the web-ticket URL header, as the
// web-services client probes and reads them: from a server whose 401 answer carries the fuzzer's
// bytes in both headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/webservices/KelsaHttp.h"
#include "support/FuzzHttpServer.h"
#include "support/QuietLogs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogs::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzHttpServer& server = FuzzHttpServer::shared();
    static KelsaHttp client(WebServicesConfig{}, nullptr);

    const std::string value(reinterpret_cast<const char*>(data), size);
    server.answer({401, {{"WWW-Authenticate", value}, {"X-MS-WebTicketURL", value}}, "{}"});
    // Only the fixed server is asked: a token service the challenge names is read, never called.
    (void)client.httpGet_GetAuthenticationInformation(server.base() + "/user", server.base() + "/oauth");
    return 0;
}
