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
#include "support/DebugLogText.h"
#include "support/HttpsMockServer.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr char kHost[] = "updates.test";
constexpr char kDocument[] = "/orvent/OrventConnect/versionTessaro.json";

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

// A loopback port nothing listens on (bound for a moment, then closed).
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

MockResponse Json(const std::string& body, int status = 200) {
    return {status, {}, body, "application/json"};
}

// Folders, logs and waiting for answers; no server.
class UpdateFeedClientBase : public ::testing::Test {
protected:
    virtual std::unique_ptr<UpdateFeedClient> client(const std::string& running = "4.1.9") {
        UpdateFeedClient::Config config;
        config.baseUrl = std::string("https://") + kHost;
        config.runningVersion = running;
        config.updatesFolder = updates;
        return std::make_unique<UpdateFeedClient>(config, debugLog, systemLog);
    }

    // Asks for the version document and waits (bounded) for the one answer.
    UpdateFeed::VersionData version(UpdateFeedClient& feed) {
        std::promise<UpdateFeed::VersionData> answer;
        feed.getAppVersionData([&](UpdateFeed::VersionData data) {
            EXPECT_NE(std::this_thread::get_id(), testThread);
            answer.set_value(std::move(data));
        });
        auto future = answer.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return future.get();
    }

    using Download = std::pair<bool, std::optional<UpdateError>>;
    std::future<Download> startDownload(UpdateFeedClient& feed, const std::string& name) {
        auto answer = std::make_shared<std::promise<Download>>();
        feed.downloadNewVersionPackage(name, [answer](bool received, std::optional<UpdateError> error) {
            answer->set_value({received, std::move(error)});
        });
        return answer->get_future();
    }
    Download download(UpdateFeedClient& feed, const std::string& name) {
        auto future = startDownload(feed, name);
        EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return future.get();
    }

    std::string logText() const { return DebugLogMessages(logFolder / "OcDebugLog.txt"); }
    std::vector<fs::path> filesIn(const fs::path& folder) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path().filename());
        return out;
    }

    TempFolder temp;
    fs::path logFolder = temp / "log";
    fs::path updates = temp / "data" / "OrventConnect" / "Updates";
    DebugLog debugLog{logFolder};
    RecordingSystemLog systemLog;
    const std::thread::id testThread = std::this_thread::get_id();
};

// The same against an https server for the feed's host. Every test here makes a request, so the
// server is serving before it is taken down.
class UpdateFeedClientTest : public UpdateFeedClientBase {
protected:
    void SetUp() override {
        if (!server.started()) GTEST_SKIP() << "no https mock server here: " << server.error();
    }

    std::unique_ptr<UpdateFeedClient> client(const std::string& running = "4.1.9") override {
        UpdateFeedClient::Config config;
        config.baseUrl = server.origin(kHost);
        config.runningVersion = running;
        config.updatesFolder = updates;
        config.http.caFile = server.caFile();
        config.http.connectTo = server.connectTo();
        return std::make_unique<UpdateFeedClient>(config, debugLog, systemLog);
    }

    HttpsMockServer server{{kHost}};
};

TEST_F(UpdateFeedClientTest, TheVersionDocumentDecidesWhatIsOffered) {
    const std::string current = "Orvent Connect is already upto date. There is nothing to update!";
    const std::string invalid = "The version JSON file is invalid.";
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body.substr(0, 60));
        server.reply("GET", kDocument, c.answer);
        auto feed = client(c.running);
        const UpdateFeed::VersionData data = version(*feed);
        if (c.code == 0) {
            EXPECT_EQ(data.error.has_value(), false);
            EXPECT_EQ(data.version, "4.1.10");
            EXPECT_EQ(data.packageName, "x.pkg");
            EXPECT_EQ(data.releaseNotes, "<p>n</p>");
            continue;
        }
        ASSERT_TRUE(data.error);
        EXPECT_EQ(data.version, std::nullopt);
        EXPECT_EQ(data.packageName, std::nullopt);
        EXPECT_EQ(data.error->errmessage, c.message);
        if (c.code == 252) {
            EXPECT_EQ(data.error->domain, "errorDomain");
            EXPECT_EQ(data.error->code, 252);
        } else if (c.code == -1) {
            // The parser's own description and number.
            EXPECT_THAT(data.error->domain, HasSubstr("parse error"));
            EXPECT_EQ(data.error->code, 101);
        }
    }
    // Only the document was ever asked for: no package of a bad name.
    for (const MockRequest& r : server.requests()) EXPECT_EQ(r.path, kDocument);
    EXPECT_THAT(systemLog.lines(), ::testing::ElementsAre("Updated Database created"));
}

TEST_F(UpdateFeedClientTest, ProgressLinesOfACheckAndAnUnreachableFeed) {
    server.reply("GET", kDocument, Json(R"({"version":"4.1.9"})"));
    auto feed = client();
    (void)version(*feed);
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
    config.http.connectTo = {"gone.test:443:127.0.0.1:" + std::to_string(port)};
    UpdateFeedClient down(config, debugLog, systemLog);
    const UpdateFeed::VersionData data = version(down);
    ASSERT_TRUE(data.error);
    EXPECT_EQ(data.error->code, 7);  // could not connect
    EXPECT_FALSE(data.error->domain.empty());
    EXPECT_EQ(data.error->errmessage, "Could not download the version JSON.  Check Server...");
    EXPECT_THAT(
        logText(),
        HasSubstr("*** AUTO UPDATE PROCESS: Could not download the version JSON. Check Server! ***\n"));
}

TEST_F(UpdateFeedClientTest, APackageArrivesOwnerOnlyAndReplacesAnOlderOne) {
    const std::string bytes(
        "\x7f"
        "ELF\0\x01package bytes",
        19);
    server.reply("GET", "/orvent/OrventConnect/x.pkg", {200, {}, bytes, "application/octet-stream"});
    ASSERT_TRUE(fs::create_directories(updates));
    std::ofstream(updates / "x.pkg") << "older";
    ::chmod((updates / "x.pkg").c_str(), 0755);
    auto feed = client();
    const auto [received, error] = download(*feed, "x.pkg");
    EXPECT_TRUE(received);
    EXPECT_EQ(error.has_value(), false);
    EXPECT_EQ(Read(updates / "x.pkg"), bytes);
    EXPECT_EQ(Mode(updates / "x.pkg"), 0600u);
    EXPECT_THAT(filesIn(updates), ::testing::ElementsAre("x.pkg"));
    EXPECT_EQ(feed->packageFile("x.pkg"), updates / "x.pkg");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/orvent/OrventConnect/x.pkg");
    EXPECT_THAT(logText(),
                HasSubstr("*** AUTO UPDATE PROCESS: Starting download of new package... ***\n"
                          "*** AUTO UPDATE PROCESS: All is good.  We get the package from server... ***\n"
                          "*** AUTO UPDATE PROCESS: Package Created in the path. ***\n"));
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
    std::ofstream(updates / "x.pkg") << "older";
    auto feed = client();
    for (const auto& c : cases) {
        server.reply("GET", "/orvent/OrventConnect/x.pkg", c.answer);
        const auto [received, error] = download(*feed, "x.pkg");
        EXPECT_FALSE(received);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "HTTP status");
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->errmessage, "Error retrieving package from server");
        EXPECT_EQ(Read(updates / "x.pkg"), "older");
        EXPECT_THAT(filesIn(updates), ::testing::ElementsAre("x.pkg"));
    }
}

TEST_F(UpdateFeedClientBase, APlainFileWhereTheFolderBelongsIsReportedAndNothingIsRequested) {
    fs::create_directories(updates.parent_path());
    std::ofstream(updates) << "not a folder";
    auto feed = client();
    const auto [received, error] = download(*feed, "x.pkg");
    EXPECT_FALSE(received);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "");
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->errmessage, "Error: Create UPDATE folder failed");
    EXPECT_THAT(systemLog.lines(), ::testing::Contains("Error: Create folder failed " + updates.string()));
    EXPECT_THAT(logText(), HasSubstr("*** AUTO UPDATE PROCESS: Create UPDATE folder failed. ***\n"));
}

TEST_F(UpdateFeedClientTest, QuitDuringADownloadLeavesNoPartialFile) {
    server.hold("/orvent/OrventConnect/x.pkg");
    auto feed = client();
    auto answer = startDownload(*feed, "x.pkg");
    ASSERT_TRUE(server.waitForHeld(std::chrono::seconds(20)));
    EXPECT_EQ(filesIn(updates).size(), 1u);  // the file it streams into
    feed.reset();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto [received, error] = answer.get();
    EXPECT_FALSE(received);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, HttpResponse::kStopped);
    EXPECT_THAT(filesIn(updates), IsEmpty());
}

TEST_F(UpdateFeedClientBase, AStoppedClientAnswersAtOnce) {
    auto feed = client();
    feed->stop();
    bool versionAnswered = false;
    feed->getAppVersionData([&](UpdateFeed::VersionData data) {
        versionAnswered = data.error && data.error->code == HttpResponse::kStopped;
    });
    EXPECT_TRUE(versionAnswered);
    auto answer = startDownload(*feed, "x.pkg");
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(answer.get().first);
}

}  // namespace
