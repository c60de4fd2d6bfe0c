// The update feed's version document, as the update client fetches and reads it: over its own
// request from a server that answers with the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>

#include "core/CompareToVersion.h"
#include "core/DebugLog.h"
#include "core/SystemLog.h"
#include "services/update/PackageVerifier.h"
#include "services/update/UpdateFeedClient.h"
#include "support/FuzzHttpServer.h"
#include "support/QuietLogs.h"

namespace {
constexpr const char* kRunningVersion = "2.4.1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogs::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzHttpServer& server = FuzzHttpServer::shared();
    // One client per input: it goes (and joins its request's thread) before the input is done, so
    // what the input allocated is freed within it and the fuzzer's leak check stays quiet.
    UpdateFeedClient::Config config;
    config.baseUrl = server.base();
    config.runningVersion = kRunningVersion;
    config.updatesFolder = "/dev/null/updates";
    UpdateFeedClient client(config, sharedDebugLog(), sharedSystemLog());

    server.answer({200, {}, std::string(reinterpret_cast<const char*>(data), size)});
    std::promise<UpdateFeed::VersionData> answered;
    client.getAppVersionData([&answered](UpdateFeed::VersionData d) { answered.set_value(std::move(d)); });
    const UpdateFeed::VersionData offer = answered.get_future().get();
    if (!offer.version || !offer.packageName) return 0;
    // What the update check does next with an offer.
    (void)CompareToVersion::needsToUpdateToVersion(kRunningVersion, *offer.version, 2);
    (void)CompareToVersion::getMainVersionWithIntegerCount(*offer.version, 2);
    (void)PackageVerifier::nameRefusal(*offer.packageName);
    (void)client.packageFile(*offer.packageName);
    return 0;
}
