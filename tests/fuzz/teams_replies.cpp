// The identity platform's token replies and Microsoft Graph's presence replies, as the Teams
// clients request and read them: from a server that answers with the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/http/HttpClient.h"
#include "services/teams/GraphPresenceClient.h"
#include "services/teams/TeamsConfig.h"
#include "services/teams/TeamsHttp.h"
#include "services/teams/TeamsTokenClient.h"
#include "support/FuzzHttpServer.h"
#include "support/QuietLogs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogs::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzHttpServer& server = FuzzHttpServer::shared();
    static const TeamsConfig config = [] {
        TeamsConfig c = TeamsConfig::builtIn();
        c.identityBaseUrl = server.base();
        c.graphBaseUrl = server.base();
        c.tenant = "common";
        return c;
    }();
    static HttpClient http({}, TeamsHttpPolicy());
    static TeamsTokenClient tokens(http, config);
    static GraphPresenceClient presence(http, config);

    server.answer({200, {}, std::string(reinterpret_cast<const char*>(data), size)});
    const TokenReply reply = tokens.GetBearerTokenForCode("code", "verifier", {});
    if (reply.tokens) (void)RefreshIntervalFromExpiresIn(reply.tokens->expiresIn);
    (void)presence.GetPresenceFromMicrosoftGraph("Bearer token", {});
    return 0;
}
