// The update feed client against an https server on 127.0.0.1 with a test CA.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/DebugLog.h"
#include "services/http/HttpResponse.h"
#include "services/update/UpdateFeedClient.h"
#include "support/DebianPackage.h"
#include "support/DebugLogText.h"
#include "support/HttpsMockServer.h"
#include "support/Patience.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"
#include "support/TestSigningKey.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Host name the feed's base URL carries; UpdateFeedClientTest routes it to the local https server
// through connectTo, and the refusal table later checks every request's Host header against it.
constexpr char kHost[] = "updates.test";
// Path where the version request is expected to arrive under the base URL; the version-document
// test checks that no request ever went anywhere else.
constexpr char kDocument[] = "/orvent/OrventConnect/versionTessaro.json";

// Whole file as raw bytes; an absent file gives an empty string, since the stream fails and the
// iterator range is empty.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Permission bits including setuid, setgid and sticky (07777), so a comparison with 0600 is exact;
// a failed stat returns 0, which no expectation here matches.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

// A loopback port nothing listens on (bound for a moment, then closed).
int ClosedPort() {
    // SOCK_CLOEXEC keeps the descriptor out of any child the test process starts; -1 when no
    // socket can be made.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    // sin_port is still 0 from the zero initialisation, so bind lets the kernel pick a free
    // loopback port; getsockname reads back which one, converted from network byte order.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // Once the socket is closed, nothing listens on that port, so a connection to it is refused;
    // -1 remains when bind or getsockname failed, which the caller rejects with ASSERT_GT.
    return port;
}

// MockResponse fields in the order status, extra headers, body, content type; the status defaults
// to 200.
MockResponse Json(const std::string& body, int status = 200) {
    return {status, {}, body, "application/json"};
}

// A 200 answer whose body is served as opaque bytes, used for packages and signatures alike.
MockResponse Bytes(const std::string& body) { return {200, {}, body, "application/octet-stream"}; }

// Folders, logs and waiting for answers; no server.
class UpdateFeedClientBase : public ::testing::Test {
protected:
    virtual std::unique_ptr<UpdateFeedClient> client(const std::string& running = "4.1.9") {
        UpdateFeedClient::Config config;
        config.baseUrl = std::string("https://") + kHost;
        config.runningVersion = running;
        // The folder is not created here; the client is expected to create it, and the plain-file
        // test puts a file at this path instead.
        config.updatesFolder = updates;
        // A keyring is there (nothing is verified without a server).
        config.package.keyring = temp / "keyring.gpg";
        // The keyring file gets placeholder bytes only so that it exists and can be read; it holds
        // no key.
        std::ofstream(config.package.keyring) << "keys";
        return std::make_unique<UpdateFeedClient>(config, debugLog, systemLog);
    }

    // Asks for the version document and waits (bounded) for the one answer.
    UpdateFeed::VersionData version(UpdateFeedClient& feed) {
        // The callback captures this promise by reference, so the function must not return before
        // it runs: future.get() blocks even when the bounded wait fails, which keeps the promise
        // alive.
        std::promise<UpdateFeed::VersionData> answer;
        feed.getAppVersionData([&](UpdateFeed::VersionData data) {
            // The answer is expected on a worker thread, never inline on the thread that asked.
            EXPECT_NE(std::this_thread::get_id(), testThread);
            // A second call of the callback would make set_value throw std::future_error, so the
            // client must answer exactly once.
            answer.set_value(std::move(data));
        });
        auto future = answer.get_future();
        EXPECT_EQ(future.wait_for(kPatience), std::future_status::ready);
        return future.get();
    }

    using Download = std::pair<bool, std::optional<UpdateError>>;
    // The package of that name, offered as version (the version DebianPackage() makes by default).
    std::future<Download> startDownload(UpdateFeedClient& feed, const std::string& name,
                                        const std::string& version = "99.0.0") {
        // Held by shared_ptr and copied into the callback, so the promise outlives this function
        // and the future can be waited on later, as the quit test does after destroying the
        // client.
        auto answer = std::make_shared<std::promise<Download>>();
        feed.downloadNewVersionPackage(name, version,
                                       [answer](bool received, std::optional<UpdateError> error) {
                                           answer->set_value({received, std::move(error)});
                                       });
        return answer->get_future();
    }
    Download download(UpdateFeedClient& feed, const std::string& name,
                      const std::string& version = "99.0.0") {
        // The callback owns the promise, so even after a failed bounded wait, get() waits on a
        // promise that still exists.
        auto future = startDownload(feed, name, version);
        EXPECT_EQ(future.wait_for(kPatience), std::future_status::ready);
        return future.get();
    }

    // Only the messages of the debug log's file, as DebugLogMessages extracts them, so the
    // progress tests can compare exact lines.
    std::string logText() const { return DebugLogMessages(logFolder / "OcDebugLog.txt"); }
    std::vector<fs::path> filesIn(const fs::path& folder) const {
        std::vector<fs::path> out;
        std::error_code ec;
        // The error_code overload makes a missing or unreadable folder yield an empty list instead
        // of throwing; only file names are kept, so expectations read like "x.deb".
        for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path().filename());
        return out;
    }

    // Declared before the paths and the log, because members are initialised in declaration order
    // and logFolder and updates are built from temp.
    TempFolder temp;
    fs::path logFolder = temp / "log";
    fs::path updates = temp / "data" / "OrventConnect" / "Updates";
    // Writes into logFolder, which logText() reads back.
    DebugLog debugLog{logFolder};
    RecordingSystemLog systemLog;
    // Taken while the fixture is built on the test's own thread, for the check in version() that
    // answers arrive on another thread.
    const std::thread::id testThread = std::this_thread::get_id();
};

// The same against an https server for the feed's host. Every test here makes a request, so the
// server is serving before it is taken down.
class UpdateFeedClientTest : public UpdateFeedClientBase {
protected:
    void SetUp() override {
        // Skipped, not failed, when no https mock server can run in this environment; the server's
        // own error is shown.
        if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
        ASSERT_TRUE(key.valid()) << key.error();
    }

    // Same settings as the base client plus the mock server: its origin as base URL, its CA file,
    // routing of the feed's host to it, the test key's keyring, a 64 KiB package limit and the
    // package name the control fields must carry.
    std::unique_ptr<UpdateFeedClient> client(const std::string& running = "4.1.9") override {
        UpdateFeedClient::Config config;
        config.baseUrl = server.origin(kHost);
        config.runningVersion = running;
        config.updatesFolder = updates;
        config.http.caFile = server.caFile();
        config.http.connectTo = server.connectTo();
        config.package.keyring = key.keyring();
        config.package.maxPackageBytes = kMaxPackage;
        // The refusal table's "the package is otherprogram, not signalcast" case depends on this
        // name.
        config.package.debianPackage = "signalcast";
        return std::make_unique<UpdateFeedClient>(config, debugLog, systemLog);
    }

    // Serves bytes as the package of that name, with a signature of them by the test key beside it.
    std::string serveSigned(const std::string& name, const std::string& bytes) {
        // The signature is returned so the caller can compare it with the .sig file the client
        // keeps.
        const std::string signature = key.signatureOf(bytes);
        server.reply("GET", kFolder + name, Bytes(bytes));
        server.reply("GET", kFolder + name + ".sig", Bytes(signature));
        return signature;
    }

    // 65536 bytes; refusal reasons quote it as "larger than 65536 bytes".
    static constexpr std::size_t kMaxPackage = 64 * 1024;
    // Folder under the base URL where package names are requested; each package and its .sig are
    // served here side by side.
    const std::string kFolder = "/orvent/OrventConnect/";
    // A second name of the server's, so a redirect there would be served.
    HttpsMockServer server{{kHost, "elsewhere.test"}};
    // Key material lives under the fixture's temp folder; SetUp fails the test when the key is not
    // valid.
    TestSigningKey key{temp / "key"};
};

TEST_F(UpdateFeedClientTest, TheVersionDocumentDecidesWhatIsOffered) {
    const std::string current = "Orvent Connect is already upto date. There is nothing to update!";
    const std::string invalid = "The version JSON file is invalid.";
    // code 0 means offered; 252 means nothing to update, with domain errorDomain; -1 means the
    // body failed to parse, reported with the parser's text and number 101; -2 means an invalid
    // document whose domain and number are not checked.
    const struct {
        const char* running;
        MockResponse answer;
        long code;  // 0: offered
        std::string message;
    } cases[] = {
        {"4.1.9", Json(R"({"version":"4.1.10","packageName":"x.pkg","releaseNotes":"<p>n</p>","other":1})"),
         0, ""},
        {"4.1.9", Json(R"({"version":"4.1.9","packageName":"x.pkg","releaseNotes":""})"), 252, current},
        {"4.1.9", Json(R"({"version":"4.1.8","packageName":"x.pkg"})"), 252, current},
        {"4.2.0", Json(R"({"version":"4.2","packageName":"x.pkg"})"), 252, current},
        {"4.1.9", Json(R"({"packageName":"x.pkg"})"), 252, current},
        {"4.1.9", Json(R"({"version":5,"packageName":"x.pkg"})"), 252, current},
        {"4.1.9", Json(R"([{"version":"9.0"}])"), 252, current},
        {"4.1.9", {404, {}, "<html><body>Not Found</body></html>", "text/html"}, -1, invalid},
        {"4.1.9", Json(R"({"version":"5.0","packageName":"../x"})"), -2, invalid},
        {"4.1.9", Json(R"({"version":"5.0","packageName":"a/b"})"), -2, invalid},
        {"4.1.9", Json(R"({"version":"5.0","packageName":""})"), -2, invalid},
        {"4.1.9", Json(R"({"version":"5.0","packageName":".hidden"})"), -2, invalid},
        {"4.1.9", Json(R"({"version":"5.0","packageName":")" + std::string(200, 'a') + "\"}"), -2, invalid},
        {"4.1.9", Json(R"({"version":"5.0"})"), -2, invalid},
    };
    // Worked through the table: running 4.1.9, the version 4.1.10 is offered, though a plain text
    // comparison would put it before 4.1.9; 4.2 against a running 4.2.0 is not newer; a missing or
    // numeric version and a top-level array also end as up to date, not invalid; the 404 HTML page
    // fails as a parse error, so the body is parsed rather than the status checked first; unusable
    // and missing package names are invalid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body.substr(0, 60));
        // Each case sets the answer for the same path before a fresh client asks for it.
        server.reply("GET", kDocument, c.answer);
        // A fresh client per case, since the running version is part of its config.
        auto feed = client(c.running);
        const UpdateFeed::VersionData data = version(*feed);
        if (c.code == 0) {
            EXPECT_EQ(data.error.has_value(), false);
            // The offered fields come from the document; the unknown "other" key is ignored.
            EXPECT_EQ(data.version, "4.1.10");
            EXPECT_EQ(data.packageName, "x.pkg");
            EXPECT_EQ(data.releaseNotes, "<p>n</p>");
            continue;
        }
        ASSERT_TRUE(data.error);
        // On any error neither version nor package name is filled in, so a caller cannot act on
        // half a result.
        EXPECT_EQ(data.version, std::nullopt);
        EXPECT_EQ(data.packageName, std::nullopt);
        EXPECT_EQ(data.error->errmessage, c.message);
        if (c.code == 252) {
            EXPECT_EQ(data.error->domain, "errorDomain");
            EXPECT_EQ(data.error->code, 252);
        } else if (c.code == -1) {
            // The parser's own description and number.
            EXPECT_THAT(data.error->domain, HasSubstr("parse error"));
            // A parse error keeps the parser's number, 101, not the HTTP status 404.
            EXPECT_EQ(data.error->code, 101);
        }
    }
    // Only the document was ever asked for: no package of a bad name.
    for (const MockRequest& r : server.requests()) EXPECT_EQ(r.path, kDocument);
    // Across all fourteen clients the system log holds exactly this one line, so none of the
    // refusals above reaches it.
    EXPECT_THAT(systemLog.lines(), ::testing::ElementsAre("Updated Database created"));
}

TEST_F(UpdateFeedClientTest, ProgressLinesOfACheckAndAnUnreachableFeed) {
    // No packageName, but with the version equal to the running one the check ends as up to date;
    // the same missing name with a newer version is invalid in the table above.
    server.reply("GET", kDocument, Json(R"({"version":"4.1.9"})"));
    auto feed = client();
    (void)version(*feed);
    // The whole log is compared: an up-to-date check writes exactly these three progress lines and
    // nothing else.
    EXPECT_EQ(logText(),
              "*** AUTO UPDATE PROCESS: Starting update process... ***\n"
              "*** AUTO UPDATE PROCESS: All is good.  We get the updated file from server... ***\n"
              "*** AUTO UPDATE PROCESS: OC is already upto date. Nothing to update! ***\n");

    // A feed that is not there: curl's own code and text.
    UpdateFeedClient::Config config;
    config.baseUrl = "https://gone.test";
    config.runningVersion = "4.1.9";
    config.http.caFile = server.caFile();
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    // curl's connect-to form host:port:address:port sends gone.test:443 to the closed loopback
    // port.
    config.http.connectTo = {"gone.test:443:127.0.0.1:" + std::to_string(port)};
    UpdateFeedClient down(config, debugLog, systemLog);
    const UpdateFeed::VersionData data = version(down);
    ASSERT_TRUE(data.error);
    EXPECT_EQ(data.error->code, 7);  // could not connect
    EXPECT_FALSE(data.error->domain.empty());
    // The answer's text has two spaces and "...", while the log line below has one space and "!";
    // both are matched exactly.
    EXPECT_EQ(data.error->errmessage, "Could not download the version JSON.  Check Server...");
    EXPECT_THAT(
        logText(),
        HasSubstr("*** AUTO UPDATE PROCESS: Could not download the version JSON. Check Server! ***\n"));
}

TEST_F(UpdateFeedClientTest, ASignedPackageArrivesOwnerOnlyWithItsSignatureAndReplacesAnOlderOne) {
    const std::string bytes = DebianPackage();
    const std::string signature = serveSigned("x.deb", bytes);
    ASSERT_TRUE(fs::create_directories(updates));
    // An older file made executable, to show that the new package replaces it with owner-only
    // permissions rather than keeping its mode.
    std::ofstream(updates / "x.deb") << "older";
    ::chmod((updates / "x.deb").c_str(), 0755);
    auto feed = client();
    const auto [received, error] = download(*feed, "x.deb");
    EXPECT_TRUE(received);
    EXPECT_EQ(error.has_value(), false);
    EXPECT_EQ(Read(updates / "x.deb"), bytes);
    // 0600: owner read and write only, not executable, whatever the replaced file had.
    EXPECT_EQ(Mode(updates / "x.deb"), 0600u);
    EXPECT_EQ(Read(updates / "x.deb.sig"), signature);
    // Exactly the package and its signature: no temporary file is left behind.
    EXPECT_THAT(filesIn(updates), ::testing::UnorderedElementsAre("x.deb", "x.deb.sig"));
    // packageFile() maps a package name to its place in the Updates folder.
    EXPECT_EQ(feed->packageFile("x.deb"), updates / "x.deb");
    // The small signature first: without one the package is never fetched.
    ASSERT_EQ(server.requests().size(), 2u);
    // target is the request's path; the signature is fetched first, so a package without one is
    // never downloaded.
    EXPECT_EQ(server.requests()[0].target, "/orvent/OrventConnect/x.deb.sig");
    EXPECT_EQ(server.requests()[1].target, "/orvent/OrventConnect/x.deb");
    EXPECT_THAT(logText(),
                HasSubstr("*** AUTO UPDATE PROCESS: Starting download of new package... ***\n"
                          "*** AUTO UPDATE PROCESS: All is good.  We get the package from server... ***\n"
                          "*** AUTO UPDATE PROCESS: Package Created in the path. ***\n"));

    // What is kept passes the same check again (as Install makes it), and a redirect on the feed's
    // own host is followed.
    PackageVerifier::Config check;
    check.keyring = key.keyring();
    // A verifier with only the test keyring finds no reason to refuse the kept file.
    EXPECT_EQ(PackageVerifier(check).refusal(updates / "x.deb"), std::nullopt);
    // A relative Location on the same host; compare the table's redirect to elsewhere.test, which
    // is refused.
    server.reply("GET", kFolder + "y.deb", {302, {{"Location", "/mirror/y.deb"}}, "", "text/plain"});
    server.reply("GET", "/mirror/y.deb", Bytes(bytes));
    server.reply("GET", kFolder + "y.deb.sig", Bytes(signature));
    // y.deb carries the same bytes, whose control fields give version 99.0.0-1, so the default
    // offer of 99.0.0 matches.
    EXPECT_TRUE(download(*feed, "y.deb").first);
}

// Each refusal says why, and whether it is a verdict on the offered version (which the update check
// remembers and does not fetch again) or one the next check may find otherwise.
TEST_F(UpdateFeedClientTest, EveryBadDownloadIsRefusedWithItsReasonAndLeavesTheOlderPackage) {
    const std::string deb = DebianPackage();
    const std::string html = "<!DOCTYPE html><html><body>Server error</body></html>\n";
    const std::string desktop = "[Desktop Entry]\nType=Application\nExec=sh -c 'echo owned'\n";
    // Flipping the lowest bit of the third byte from the end changes the package, while its
    // signature stays that of the untouched bytes.
    std::string tampered = deb;
    tampered[tampered.size() - 3] ^= 1;
    TestSigningKey stranger(temp / "stranger", "Someone Else");
    ASSERT_TRUE(stranger.valid()) << stranger.error();
    // Built around kMaxPackage bytes of content, so the package exceeds the 64 KiB limit.
    const std::string big = DebianPackage(std::string(kMaxPackage, 'x'));
    // Each differs from the default package only in the package-name or version field that a later
    // case names in its reason.
    const std::string otherProgram = DebianPackage("bytes", "debian-binary", "otherprogram");
    const std::string otherVersion = DebianPackage("bytes", "debian-binary", "signalcast", "99.0.1-1");
    const std::string olderBuild = DebianPackage("bytes", "debian-binary", "signalcast", "4.1.0-1");
    const std::string older = DebianPackage("bytes", "debian-binary", "signalcast", "4.1.8-1");
    std::string damagedControl = deb;
    // In a POSIX tar header the "ustar" magic sits at offset 257 and the checksum field at 148, so
    // find() - 257 + 148 is the checksum byte of the first tar header in the bytes.
    damagedControl[damagedControl.find("ustar") - 257 + 148] ^= 1;  // the control archive's checksum
    // A refusal whose domain contains kVersionRefused is a verdict remembered for the offered
    // version; kPackageCheckDomain marks one the next check retries.
    const std::string remembered(UpdateFeed::kVersionRefused);
    const std::string retried(UpdateFeedClient::kPackageCheckDomain);
    const struct {
        const char* what;
        std::string name;
        std::optional<MockResponse> package;    // none: not served
        std::optional<MockResponse> signature;  // none: not served (404)
        std::string domain;                     // of the error
        std::string reason;                     // in its text
        std::string offered = "99.0.0";
    } cases[] = {
        {"an HTML page", "x.deb", Bytes(html), Bytes(key.signatureOf(html)), remembered,
         "not a Debian package (no ar archive)"},
        {"a .desktop file by name", "x.desktop", Bytes(desktop), Bytes(key.signatureOf(desktop)), remembered,
         "not that of a Debian package"},
        {"a .desktop file as a package", "x.deb", Bytes(desktop), Bytes(key.signatureOf(desktop)), remembered,
         "not a Debian package"},
        {"a redirect to another host", "x.deb",
         MockResponse{302, {{"Location", "https://elsewhere.test/x.deb"}}, "", "text/plain"},
         Bytes(key.signatureOf(deb)), "refused redirect: an update comes only from the feed's host",
         "Error retrieving package from server"},
        {"a cut-off body", "x.deb", MockResponse{200, {}, deb, "application/octet-stream", deb.size() / 2},
         Bytes(key.signatureOf(deb)), "transfer closed", "Error retrieving package from server"},
        {"an over-size package", "x.deb", Bytes(big), Bytes(key.signatureOf(big)), remembered,
         "larger than 65536 bytes"},
        {"an over-size package without a length", "x.deb",
         MockResponse{200, {}, big, "application/octet-stream", std::nullopt, true},
         Bytes(key.signatureOf(big)), remembered, "larger than 65536 bytes"},
        {"an over-size signature", "x.deb", Bytes(deb), Bytes(std::string(kMaxPackage + 1, 'x')), remembered,
         "larger than 65536 bytes"},
        {"no signature", "x.deb", Bytes(deb), std::nullopt, retried,
         "no signature beside it (HTTP status 404)"},
        {"a signature that is not one", "x.deb", Bytes(deb), Bytes("-----BEGIN NOTHING-----\n"), remembered,
         "not a signature"},
        {"a signature by another key", "x.deb", Bytes(deb), Bytes(stranger.signatureOf(deb)), remembered,
         "not signed by a key of the update keyring"},
        {"a tampered package", "x.deb", Bytes(tampered), Bytes(key.signatureOf(deb)), remembered,
         "the signature does not match the package"},
        // Signed by the update key, but not the package offered.
        {"another program's package", "x.deb", Bytes(otherProgram), Bytes(key.signatureOf(otherProgram)),
         remembered, "the package is otherprogram, not signalcast"},
        {"another version than offered", "x.deb", Bytes(otherVersion), Bytes(key.signatureOf(otherVersion)),
         remembered, "the package is version 99.0.1-1, not the offered 99.0.0"},
        {"an older build offered as a newer one", "x.deb", Bytes(olderBuild),
         Bytes(key.signatureOf(olderBuild)), remembered,
         "the package is version 4.1.0-1, not the offered 99.0.0"},
        {"an older version offered", "x.deb", Bytes(older), Bytes(key.signatureOf(older)), remembered,
         "the package's version 4.1.8 is not newer than this program's 4.1.9", "4.1.8"},
        {"another Debian revision than offered", "x.deb", Bytes(deb), Bytes(key.signatureOf(deb)), remembered,
         "the package is version 99.0.0-1, not the offered 99.0.0-2", "99.0.0-2"},
        // A dpkg-deb that did not read the fields (here or on a machine without tar) is no verdict.
        {"damaged control fields", "x.deb", Bytes(damagedControl), Bytes(key.signatureOf(damagedControl)),
         retried, "the package's control fields cannot be read"},
    };
    ASSERT_TRUE(fs::create_directories(updates));
    std::ofstream(updates / "x.deb") << "older";
    // One client for every case, so nothing from an earlier refusal may linger in the folder or
    // change a later verdict.
    auto feed = client();
    // Among the rows: the redirect case finds "refused redirect" in the domain and the generic
    // text in the message; an over-size package is refused with and without a declared length; an
    // over-size signature meets the same limit; 4.1.8 offered as 4.1.8 matches the package but is
    // not newer than the running 4.1.9; damaged control fields give kPackageCheckDomain, not a
    // verdict.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A package or signature the row leaves out is served as 404.
        server.reply("GET", kFolder + c.name, c.package.value_or(MockResponse{404, {}, "", "text/plain"}));
        server.reply("GET", kFolder + c.name + ".sig",
                     c.signature.value_or(MockResponse{404, {}, "", "text/plain"}));
        const auto [received, error] = download(*feed, c.name, c.offered);
        EXPECT_FALSE(received);
        ASSERT_TRUE(error);
        EXPECT_THAT(error->domain, HasSubstr(c.domain));
        EXPECT_THAT(error->errmessage, HasSubstr(c.reason));
        // The older package is untouched and is the only file: a refusal leaves neither a .sig nor
        // a partial file.
        EXPECT_EQ(Read(updates / "x.deb"), "older");
        EXPECT_THAT(filesIn(updates), ::testing::ElementsAre("x.deb"));
    }
    // Nothing was asked of the other host, and nothing of a name that is no package's.
    for (const MockRequest& r : server.requests()) {
        // Every request went to updates.test, so the redirect to elsewhere.test was not followed.
        EXPECT_EQ(r.header("Host"), kHost);
        // x.desktop was refused by its name before any request, though the server had an answer
        // for it.
        EXPECT_THAT(r.path, ::testing::Not(HasSubstr(".desktop")));
    }
    // At least one refusal is also written to the system log.
    EXPECT_THAT(systemLog.lines(), ::testing::Contains(::testing::HasSubstr("Update package refused: ")));
}

// Nothing large is fetched that could not be verified: without the build's keyring nothing is
// asked for, and without a signature the package is not. Neither is a verdict on the version.
TEST_F(UpdateFeedClientTest, TheKeyringAndTheSignatureAreLookedForBeforeThePackage) {
    serveSigned("x.deb", DebianPackage());
    UpdateFeedClient::Config config;
    config.baseUrl = server.origin(kHost);
    config.runningVersion = "4.1.9";
    config.updatesFolder = updates;
    config.http.caFile = server.caFile();
    config.http.connectTo = server.connectTo();
    // This path is never created, so the keyring cannot be read.
    config.package.keyring = temp / "missing.gpg";
    UpdateFeedClient withoutKeyring(config, debugLog, systemLog);
    const auto [received, error] = download(withoutKeyring, "x.deb");
    EXPECT_FALSE(received);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, UpdateFeedClient::kPackageCheckDomain);
    EXPECT_THAT(error->errmessage, HasSubstr("missing.gpg cannot be read"));
    // Not even the small signature was requested: the keyring is checked first.
    EXPECT_THAT(server.requests(), IsEmpty());

    // No signature there (possibly not yet), and a server that cannot answer now: the next check
    // asks again.
    const struct {
        int status;
        std::string domain;
        std::string errmessage;
        std::string reason;
    } cases[] = {
        {404, "package check",
         "The update package was refused: the package has no signature beside it (HTTP status 404)",
         "the update package was refused: the package has no signature beside it (HTTP status 404)"},
        {503, "HTTP status", "Error retrieving package from server",
         "the update server answered with HTTP status 503"},
    };
    // This client has the test keyring; only the signature's answer changes between cases.
    auto feed = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.reply("GET", kFolder + "x.deb.sig", {c.status, {}, "", "text/plain"});
        // Trailing underscore because unsigned is a keyword.
        const auto unsigned_ = download(*feed, "x.deb");
        ASSERT_TRUE(unsigned_.second);
        // A 404 on the signature is a package-check refusal the next check retries; a 503 is an
        // HTTP status error with the generic text. reason is the lower-case sentence form of the
        // refusal.
        EXPECT_EQ(unsigned_.second->domain, c.domain);
        EXPECT_EQ(unsigned_.second->errmessage, c.errmessage);
        EXPECT_EQ(unsigned_.second->reason, c.reason);
    }
    // Across both cases the package itself was never requested.
    EXPECT_THAT(server.requestsTo(kFolder + "x.deb"), IsEmpty());
}

TEST_F(UpdateFeedClientTest, AnAnswerWithoutAPackageLeavesTheOlderOne) {
    const struct {
        MockResponse answer;
        long code;
    } cases[] = {
        {{404, {}, "<html>Not Found</html>", "text/html"}, 404},
        {{200, {}, "", "application/octet-stream"}, 200},
    };
    ASSERT_TRUE(fs::create_directories(updates));
    std::ofstream(updates / "x.deb") << "older";
    // A signature is served, so these cases reach the package request itself.
    server.reply("GET", "/orvent/OrventConnect/x.deb.sig", Bytes(key.signatureOf("older")));
    auto feed = client();
    for (const auto& c : cases) {
        server.reply("GET", "/orvent/OrventConnect/x.deb", c.answer);
        const auto [received, error] = download(*feed, "x.deb");
        EXPECT_FALSE(received);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "HTTP status");
        // The code is the HTTP status: 404 for the HTML page, and 200 for the empty body, which
        // still counts as no package.
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->errmessage, "Error retrieving package from server");
        EXPECT_EQ(Read(updates / "x.deb"), "older");
        EXPECT_THAT(filesIn(updates), ::testing::ElementsAre("x.deb"));
    }
}

TEST_F(UpdateFeedClientBase, APlainFileWhereTheFolderBelongsIsReportedAndNothingIsRequested) {
    // The parents exist but Updates is a plain file, so the client cannot create its folder.
    fs::create_directories(updates.parent_path());
    std::ofstream(updates) << "not a folder";
    auto feed = client();
    const auto [received, error] = download(*feed, "x.deb");
    EXPECT_FALSE(received);
    ASSERT_TRUE(error);
    // Empty domain and code 0: the failure is the folder step's own, not an HTTP or package-check
    // error.
    EXPECT_EQ(error->domain, "");
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->errmessage, "Error: Create UPDATE folder failed");
    EXPECT_THAT(systemLog.lines(), ::testing::Contains("Error: Create folder failed " + updates.string()));
    EXPECT_THAT(logText(), HasSubstr("*** AUTO UPDATE PROCESS: Create UPDATE folder failed. ***\n"));
}

TEST_F(UpdateFeedClientTest, QuitDuringADownloadLeavesNoPartialFile) {
    server.reply("GET", "/orvent/OrventConnect/x.deb.sig", Bytes(key.signatureOf("x")));
    // The package request is held open, so the download is still streaming when the client is
    // destroyed.
    server.hold("/orvent/OrventConnect/x.deb");
    auto feed = client();
    auto answer = startDownload(*feed, "x.deb");
    ASSERT_TRUE(server.waitForHeld(kPatience));
    // Two files while held: the signature, and the temporary file the package streams into.
    EXPECT_EQ(filesIn(updates).size(), 2u);  // the signature, and the file the package streams into
    // Destroying the client stops the transfer and answers the callback before reset() returns, as
    // the zero-second wait checks.
    feed.reset();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto [received, error] = answer.get();
    EXPECT_FALSE(received);
    ASSERT_TRUE(error);
    // kStopped marks a transfer ended by the client itself, not by the server.
    EXPECT_EQ(error->code, HttpResponse::kStopped);
    // Both the partial file and the signature saved before it are gone.
    EXPECT_THAT(filesIn(updates), IsEmpty());
}

TEST_F(UpdateFeedClientBase, AStoppedClientAnswersAtOnce) {
    auto feed = client();
    // After stop(), both requests are answered inline: the flag and the future are checked without
    // waiting.
    feed->stop();
    bool versionAnswered = false;
    feed->getAppVersionData([&](UpdateFeed::VersionData data) {
        // Only a kStopped error sets the flag.
        versionAnswered = data.error && data.error->code == HttpResponse::kStopped;
    });
    EXPECT_TRUE(versionAnswered);
    auto answer = startDownload(*feed, "x.deb");
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(answer.get().first);
}

}  // namespace
