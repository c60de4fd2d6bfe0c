// The plug-in's parts on their own (linked in, not loaded), on a private session bus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "ClientPackage.h"
#include "FakeZoomClient.h"
#include "PackageInfo.h"
#include "PluginHost.h"
#include "QtTestApplication.h"
#include "UserDefaultsDomain.h"
#include "support/BinaryPlistBuilder.h"
#include "support/MemoryBoundedChild.h"
#include "support/TempFolder.h"
#include "vantle/Vantle.h"
#include "zmAPIErrorMgr.h"
#include "zmAppHelper.h"
#include "zmClientFeatureMgr.h"
#include "zmOLUtils.h"
#include "zmSdkImplement.h"

namespace fs = std::filesystem;

// Has C linkage; IsUsableFromC expects it to return 3.
extern "C" int vantle_header_check(void);

namespace {

// The host as the plug-in sees it: what it posts and logs.
struct RecordingHost {
    // names and texts get one entry per post, while presences and presenceTexts get one only for
    // presence posts.
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::vector<VantleIMPresenceData> presences;
    std::vector<std::string> presenceTexts;
    std::vector<std::string> log;

    // The text is copied by its length, so an embedded NUL is kept, and a null text becomes an
    // empty string. resultText is copied into a string so the record keeps no pointer from the
    // call.
    static void Post(void* c, const char* name, const VantleContent* content) {
        auto* self = static_cast<RecordingHost*>(c);
        self->names.emplace_back(name);
        self->texts.push_back(content->text ? std::string(content->text, content->textLength) : "");
        if (content->kind == VANTLE_CONTENT_IM_PRESENCE) {
            self->presences.push_back(*content->presence);
            self->presenceTexts.emplace_back(content->presence->resultText);
        }
    }
    // Observers are not recorded: Add always returns handle 1 and Remove does nothing.
    static uint64_t Add(void*, const char*, VantleObserverFn, void*) { return 1; }
    static void Remove(void*, uint64_t) {}
    static void Log(void* c, const char* line) { static_cast<RecordingHost*>(c)->log.emplace_back(line); }
    // The aggregate order must follow VantleHostV1's members: version, context, then the four
    // callbacks.
    VantleHostV1 callbacks() { return {VANTLE_ABI_VERSION, this, &Post, &Add, &Remove, &Log}; }
};

// Each test points the helper at three temporary folders and makes the running check answer
// `running` for the client's ID only. Each test also starts with no stored client preferences and
// with bUseNewSdk false. TearDown removes the folder and running hooks and deletes both preference
// files.
class PluginParts : public ::testing::Test {
protected:
    void SetUp() override {
        auto callbacks = host.callbacks();
        ASSERT_TRUE(PluginHost::install(&callbacks));
        fs::create_directories(folder / "opt");
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "home");
        zmAppHelper::setFolders(zmAppHelper::Folders{folder / "opt", folder / "data", folder / "home"});
        zmAppHelper::setRunningCheck(
            [this](const std::string& id) { return id == ZOOM_CLIENT_ID && running; });
        // A leftover installPath preference would change which package path the helper picks.
        fs::remove(UserDefaultsDomain(ZOOM_CLIENT_ID).file());
        bUseNewSdk = false;
    }
    void TearDown() override {
        zmAppHelper::setFolders(std::nullopt);
        zmAppHelper::setRunningCheck({});
        fs::remove(UserDefaultsDomain(ZOOM_CLIENT_ID).file());
        fs::remove(UserDefaultsDomain(VANTLE_SHAREDATA).file());
    }

    RecordingHost host;
    TempFolder folder;
    bool running = false;
};

TEST(VantleHeader, IsUsableFromC) { EXPECT_EQ(vantle_header_check(), 3); }

TEST_F(PluginParts, RegisterFeature) {
    struct Case {
        std::int64_t mask;
        bool accepted;
        std::int64_t features;
        bool packed;
    };
    // Masks 0 and 4 are refused and leave features at 0, while 1, 3 and 5 are kept as given.
    // bUseNewSdk ends true only for mask 1; every other mask, accepted or not, leaves it false.
    for (const Case& c : {Case{0, false, 0, false}, Case{1, true, 1, true}, Case{3, true, 3, false},
                          Case{4, false, 0, false}, Case{5, true, 5, false}}) {
        SCOPED_TRACE(c.mask);
        zmSdkImplement sdk;
        // It is set to the opposite of the expected value first, so each check proves that the
        // call wrote it.
        bUseNewSdk = !c.packed;  // whatever it was before
        EXPECT_EQ(sdk.RegisterFeature(c.mask), c.accepted);
        EXPECT_EQ(sdk.features(), c.features);
        EXPECT_EQ(bUseNewSdk, c.packed);
    }
}

TEST_F(PluginParts, PresenceRepliesAreForwardedOrPacked) {
    zmSdkImplement sdk;
    const std::string reply =
        R"({"commandId":1,"result":"0:Success","data":[{"PresenceStatus":1},{"PresenceStatus":4}]})";
    // With the mask refused, the reply reaches the host as the unchanged text.
    ASSERT_FALSE(sdk.RegisterFeature(0));
    zmSdkImplement::SharedInstance().onIMPresenceStatusResponse(reply);
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.names[0], "ZoomSdkTo3rdClient");
    EXPECT_EQ(host.texts[0], reply);

    // After mask 1 is accepted, replies arrive packed into presence structs instead of as text.
    ASSERT_TRUE(sdk.RegisterFeature(1));
    zmSdkImplement::SharedInstance().onIMPresenceStatusResponse(reply);
    zmSdkImplement::SharedInstance().onIMPresenceStatusResponse(
        R"({"result":"1:Fail:Twice","data":[{"PresenceStatus":"6"}]})");
    ASSERT_EQ(host.presences.size(), 2u);
    EXPECT_TRUE(host.presences[0].success);
    EXPECT_EQ(host.presences[0].resultCode, 0);
    EXPECT_EQ(host.presenceTexts[0], "Success");
    // With statuses 1 and 4 in the data, the last one, 4, is taken, and the "0:" prefix is cut
    // from the result text. In the next reply the string "6" is read as 6.
    EXPECT_EQ(host.presences[0].presenceStatus, 4);
    // Two colons: the result fields stay unfilled.
    EXPECT_FALSE(host.presences[1].success);
    EXPECT_EQ(host.presences[1].resultCode, 0);
    EXPECT_EQ(host.presenceTexts[1], "");
    EXPECT_EQ(host.presences[1].presenceStatus, 6);
}

TEST_F(PluginParts, ReadingResult) {
    struct Case {
        const char* result;
        std::optional<bool> success;
        std::int32_t code;
        const char* text;
    };
    // Traced rows: " +007:x" accepts the leading space and plus sign and gives code 7. "YES:y" and
    // "no:" both give code 0 yet differ in success. Text with two colons or with none gives
    // nullopt.
    for (const Case& c :
         {Case{"0:Success", true, 0, "Success"}, Case{"1:Failed", false, 1, "Failed"},
          Case{" +007:x", false, 7, "x"}, Case{"YES:y", false, 0, "y"}, Case{"no:", true, 0, ""},
          Case{"a:b:c", std::nullopt, 0, ""}, Case{"plain", std::nullopt, 0, ""}}) {
        SCOPED_TRACE(c.result);
        const auto r = zmSdkImplement::readResult(c.result);
        ASSERT_EQ(r.has_value(), c.success.has_value());
        if (!r) continue;
        EXPECT_EQ(r->success, *c.success);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->text, c.text);
    }
}

TEST_F(PluginParts, OutgoingMessagesAreOneLineJsonInMemberOrder) {
    // Exact strings fix the key order and the compact form; the accept loop below also checks that
    // each string, including a negative audio command, is valid JSON.
    EXPECT_EQ(zmSdkImplement::presenceRequest(), R"({"commandId":1,"from":1,"version":"1.0.0","data":[]})");
    EXPECT_EQ(
        zmSdkImplement::audioCommand(5),
        R"({"commandId":2,"from":1,"version":"1.0.0","data":[{"AudioCmd":5}],"deviceName":"deviceName",)"
        R"("usbVid":"usbVid","usbPid":"usbPid"})");
    for (const std::string& text : {zmSdkImplement::presenceRequest(), zmSdkImplement::audioCommand(-3)})
        EXPECT_TRUE(nlohmann::json::accept(text)) << text;
}

TEST_F(PluginParts, SetAudioDeviceKeepsTheFirstEntryPerName) {
    zmSdkImplement sdk;
    // A missing vid is refused.
    EXPECT_FALSE(sdk.SetAudioDevice("Headset", std::nullopt, "0002"));
    EXPECT_TRUE(sdk.SetAudioDevice("Headset", "0001", "0002"));
    // A second Headset entry is accepted but not stored; the list keeps the first one, with 0001
    // and 0002.
    EXPECT_TRUE(sdk.SetAudioDevice("Headset", "0009", "0009"));
    EXPECT_TRUE(sdk.SetAudioDevice("Speaker", "0003", "0004"));
    // The vid of the latest call, 0003, is reported.
    EXPECT_EQ(sdk.usbVid(), "0003");
    const UserDefaultsDomain suite(VANTLE_SHAREDATA);
    const nlohmann::json* list = suite.value(AUDIODEVICE);
    ASSERT_TRUE(list && list->is_array());
    ASSERT_EQ(list->size(), 2u);
    // Each list entry is stored as a JSON string; it is parsed here so the comparison does not
    // depend on key order.
    EXPECT_EQ(nlohmann::json::parse((*list)[0].get<std::string>()),
              (nlohmann::json{{"deviceName", "Headset"}, {"usbPid", "0002"}, {"usbVid", "0001"}}));
    struct stat st {};
    ASSERT_EQ(::stat(suite.file().c_str(), &st), 0);
    // The preferences file may be read and written only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PluginParts, InstallPathCandidatesInOrder) {
    const fs::path opt = folder / "opt" / ZOOM_PACKAGE_NAME;
    const fs::path data = folder / "data" / ZOOM_CLIENT_FOLDER / ZOOM_PACKAGE_NAME;
    const fs::path apps = folder / "home" / "Applications" / ZOOM_PACKAGE_NAME;
    const fs::path elsewhere = folder / "elsewhere" / "Client.pkg";
    zmAppHelper& helper = zmAppHelper::sharedInstance();
    // Nothing anywhere: the last candidate, not installed.
    EXPECT_EQ(helper.getZoomClientInstallPath(), apps);
    EXPECT_FALSE(helper.isZoomusInstalled());

    // Packages are placed at all four locations; elsewhere can be found only through the
    // installPath preference set below.
    for (const fs::path& p : {apps, data, opt, elsewhere}) WriteClientPackage(p, "5.0", ZOOM_CLIENT_ID);
    UserDefaultsDomain preferences(ZOOM_CLIENT_ID);
    preferences.set("installPath", elsewhere.string());
    ASSERT_TRUE(preferences.synchronize());
    // The stored preference takes precedence over the fixed locations.
    EXPECT_EQ(helper.getZoomClientInstallPath(), elsewhere);
    // A plain folder there is not a package: the next candidates follow in order.
    fs::remove(PackageInfo::infoPlist(elsewhere));
    EXPECT_EQ(helper.getZoomClientInstallPath(), opt);
    fs::remove(PackageInfo::infoPlist(opt));
    EXPECT_EQ(helper.getZoomClientInstallPath(), data);
    fs::remove(PackageInfo::infoPlist(data));
    // The full order traced: installPath, then opt, then data, then the Applications folder under
    // home.
    EXPECT_EQ(helper.getZoomClientInstallPath(), apps);
    bool exists = false;
    // The launch path is the chosen package's Contents/bin plus zoomclient, the executable name
    // that WriteClientPackage writes by default.
    EXPECT_EQ(helper.getZoomusLaunchPath(&exists), apps / "Contents" / "bin" / "zoomclient");
    EXPECT_TRUE(exists);
    EXPECT_TRUE(helper.isAppInstalledWithBundleIdentifier(ZOOM_CLIENT_ID));
    EXPECT_FALSE(helper.isAppInstalledWithBundleIdentifier("org.example.Nobody"));
}

TEST_F(PluginParts, AHostileInfoPlistIsNotAPackage) {
    const fs::path package = folder / "opt" / ZOOM_PACKAGE_NAME;
    WriteClientPackage(package, "5.0", ZOOM_CLIENT_ID);
    // Baseline: the XML package written above can be read.
    ASSERT_TRUE(PackageInfo::read(package));
    // A package dictionary whose version is the given UTF-16 text.
    auto withVersion = [](const std::u16string& version) {
        BinaryPlistBuilder b;
        const std::vector<std::size_t> keys{b.ascii("CFBundleVersion"), b.ascii("CFBundleIdentifier"),
                                            b.ascii("CFBundleExecutable")};
        const std::vector<std::size_t> values{b.utf16(version), b.ascii(ZOOM_CLIENT_ID),
                                              b.ascii("zoomclient")};
        return b.build(b.dictionary(keys, values));
    };
    const struct {
        const char* what;
        std::string bytes;
        bool package;
    } cases[] = {
        {"binary Info.plist", withVersion(u"5.1"), true},
        {"NUL in the version", withVersion(std::u16string(u"5.1\0x", 5)), false},
        {"38k-deep list", DeepXmlPlist(38000, "CFBundleVersion"), false},
        {"shared references", SharedReferencesPlist(14, 8, "CFBundleVersion"), false},
    };
    for (const auto& c : cases) {
        std::ofstream(PackageInfo::infoPlist(package), std::ios::binary | std::ios::trunc) << c.bytes;
        // Each parse runs in a child with a memory bound of 64, so a blow-up shows as an
        // unfinished outcome instead of ending the test run.
        const auto outcome = MemoryBoundedChild::run(64, [&] {
            const bool version =
                PropertyListString(PackageInfo::infoPlist(package), "CFBundleVersion").has_value();
            return std::string(PackageInfo::read(package) ? "a package" : "no package") +
                   (version ? ", a version" : ", no version");
        });
        ASSERT_TRUE(outcome.finished) << c.what << ": " << outcome.text;
        // The string lookup and the package reader must agree: both accept the plist or both
        // reject it.
        EXPECT_EQ(outcome.text, c.package ? "a package, a version" : "no package, no version") << c.what;
    }
}

TEST_F(PluginParts, ClientStatesAndErrorTexts) {
    const fs::path package = folder / "opt" / ZOOM_PACKAGE_NAME;
    struct Case {
        const char* version;  // nullptr: not installed
        bool running;
        std::int32_t state, code;
        const char* text;
    };
    // Rows map install and run state to app status, error code and text. Not installed gives 0 and
    // 2; a version below 4.2, including "4" and the empty string, gives 3 and 6; a supported
    // version that is not running gives 1 and 5; and 5.0.1 running gives 2 and 0 with no text.
    for (const Case& c :
         {Case{nullptr, true, 0, 2, "0:Error ZoomClientNotInstall"},
          Case{"4", true, 3, 6, "0:Error ZoomClientNoSupportedVersion"},
          Case{"4.1.9", true, 3, 6, "0:Error ZoomClientNoSupportedVersion"},
          Case{"", true, 3, 6, "0:Error ZoomClientNoSupportedVersion"},
          Case{"4.2", false, 1, 5, "0:Error ZoomClientNotRunning"}, Case{"5.0.1", true, 2, 0, ""}}) {
        SCOPED_TRACE(c.version ? c.version : "none");
        fs::remove_all(package);
        if (c.version) WriteClientPackage(package, c.version, ZOOM_CLIENT_ID);
        running = c.running;
        // A fresh error manager for each row, so no code carries over from the previous row.
        zmAPIErrorMgr errors;
        EXPECT_EQ(zmAPIErrorMgr::getZoomAppStatus(), c.state);
        EXPECT_EQ(errors.checkZoomAppError(), c.code);
        EXPECT_EQ(errors.errorCode(), c.code);
        EXPECT_EQ(errors.to3rdClientErrorStr(), c.text);
    }
    zmAPIErrorMgr errors;
    // Code 7 has its own text, while code 3 maps to none.
    errors.setErrorCode(7);
    EXPECT_EQ(errors.to3rdClientErrorStr(), "0:Error ZoomClientNotSignIn");
    errors.setErrorCode(3);
    EXPECT_EQ(errors.to3rdClientErrorStr(), "");
    // Versions compare by numeric parts: 4.10 passes while 4.1.9 fails, which a plain text
    // comparison would not give.
    for (const char* v : {"4.2", "5.0.1", "10.0", "4.10"})
        EXPECT_TRUE(zmClientFeatureMgr::isSupportedVersion(v)) << v;
    for (const char* v : {"4", "4.1.9", "3.9", "", "x"})
        EXPECT_FALSE(zmClientFeatureMgr::isSupportedVersion(v)) << v;
    // Passing versions are 14.1.4 and above: 14.2 and 15 pass, while 14.1.3 and 14 fail.
    for (const char* v : {"14.1.4", "15", "14.2"})
        EXPECT_TRUE(zmAppHelper::isSupportedOutlookVersion(v)) << v;
    for (const char* v : {"14.1.3", "14", "13.9.9", ""})
        EXPECT_FALSE(zmAppHelper::isSupportedOutlookVersion(v)) << v;
}

TEST_F(PluginParts, LaunchingPassesTheLinkAsOneArgumentOrActivatesTheRunningClient) {
    const fs::path package = folder / "opt" / ZOOM_PACKAGE_NAME;
    WriteClientPackage(package, "5.0", ZOOM_CLIENT_ID);
    // The package's executable is linked to the fake client program, which writes its argv, one
    // line per argument, to the file named in FAKE_ZOOM_RECORD.
    fs::create_symlink(FAKE_ZOOM_CLIENT, package / "Contents" / "bin" / "zoomclient");
    const fs::path record = folder / "argv";
    const fs::path marker = folder / "touched";
    ::setenv("FAKE_ZOOM_RECORD", record.c_str(), 1);
    // The link contains shell metacharacters; the marker file would appear only if a shell
    // interpreted them.
    const std::string link =
        "zoomclient-example://start?a=1&b=2;touch " + marker.string() + " $(id) | cat '\"";
    EXPECT_TRUE(zmAppHelper::sharedInstance().LaunchZoomClient(link));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    ::unsetenv("FAKE_ZOOM_RECORD");
    std::ifstream in(record);
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);) argv.push_back(line);
    // Two lines: the program path, then the whole link as one argument that was not split.
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1], link);
    EXPECT_FALSE(fs::exists(marker));

    // Running already: no second process, the client is asked to come forward.
    FakeZoomClient client(QStringLiteral("org.example.Listener"));
    ASSERT_TRUE(client.ready());
    // With the running check now true, launching returns false and sends an activation
    // notification carrying the link instead of starting a process.
    running = true;
    fs::remove(record);
    EXPECT_FALSE(zmAppHelper::sharedInstance().LaunchZoomClient(link));
    ASSERT_TRUE(client.waitForReceived(1));
    EXPECT_EQ(client.received()[0],
              "Noti_ActivateZoomApplicationExternally\tParam_ActivateZoomApplicationExternally=" +
                  QString::fromStdString(link));
    // No argv record appears, so no process was started.
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(PluginParts, AnIdentifierIsStoredVerbatimAndRunsNothing) {
    const fs::path package = folder / "opt" / "Other.app";
    WriteClientPackage(package, "1.0", "org.example.Other");
    const fs::path marker = folder / "x";
    // The quote and shell characters must end up in the plist as plain text.
    const std::string identifier = "org.example.Other\"; touch " + marker.string() + " #";
    zmAppHelper& helper = zmAppHelper::sharedInstance();
    EXPECT_TRUE(helper.modifyBundleIdentify(PackageInfo::infoPlist(package), identifier));
    EXPECT_EQ(helper.objectForPropertyListKey("CFBundleIdentifier", PackageInfo::infoPlist(package)),
              identifier);
    // The version key is left intact by the rewrite.
    EXPECT_EQ(PackageInfo::read(package)->version, "1.0");
    EXPECT_FALSE(fs::exists(marker));
    // The call fails for a plist that does not exist.
    EXPECT_FALSE(helper.modifyBundleIdentify(folder / "missing.plist", "x"));
}

TEST_F(PluginParts, FileFunctions) {
    const fs::path dir = folder / "dir";
    const fs::path file = folder / "file";
    // Creates the nested folders; a second call on a folder that already exists returns false.
    ASSERT_TRUE(zmCreateDirection((dir / "a" / "b").c_str()));
    EXPECT_FALSE(zmCreateDirection(dir.c_str()));
    std::ofstream(dir / "a" / "keep") << "kept";

    // A folder in the way is never deleted: creating or moving onto it fails and it stays whole.
    EXPECT_FALSE(zmCreateFile(dir.c_str(), "text"));
    ASSERT_TRUE(zmCreateFile(file.c_str(), "first"));
    EXPECT_FALSE(zmMoveFile(file.c_str(), dir.c_str()));
    EXPECT_TRUE(fs::exists(dir / "a" / "keep"));
    EXPECT_TRUE(zmIsDirection(dir.c_str()));

    // A file target is replaced.
    ASSERT_TRUE(zmCreateFile(file.c_str(), "second"));
    const fs::path other = folder / "other";
    // A null content creates an empty file, which has size 0.
    ASSERT_TRUE(zmCreateFile(other.c_str(), nullptr));
    EXPECT_EQ(zmGetFileSizeFromPath(other.c_str()), 0);
    EXPECT_TRUE(zmMoveFile(file.c_str(), other.c_str()));
    EXPECT_FALSE(zmIsFileExist(file.c_str()));
    std::stringstream moved;
    moved << std::ifstream(other).rdbuf();
    EXPECT_EQ(moved.str(), "second");
    EXPECT_FALSE(zmMoveFile(file.c_str(), other.c_str()));  // no source: the target stays
    EXPECT_TRUE(zmIsFileExist(other.c_str()));
    // A null source is refused.
    EXPECT_FALSE(zmMoveFile(nullptr, other.c_str()));

    VantleNameList names{};
    // Only the direct child "a" is listed, and the list is released with vantle_free_names.
    ASSERT_TRUE(zmGetDirectoryItems(dir.c_str(), &names));
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.names[0], "a");
    vantle_free_names(&names);
    // A regular file cannot be listed as a directory.
    EXPECT_FALSE(zmGetDirectoryItems(other.c_str(), &names));

    // A folder with no version data gives an empty string that must still be freed.
    char* version = zmGetFileVersion(dir.c_str());
    EXPECT_STREQ(version, "");
    vantle_free_text(version);

    // Sizes beyond 2 GiB: a sparse 3 GiB file.
    const fs::path big = folder / "big";
    { std::ofstream out(big); }
    // A sparse file of 3 << 30 = 3221225472 bytes, beyond the range of a 32-bit int, so the size
    // has to come back as 64-bit.
    fs::resize_file(big, 3ull << 30);
    EXPECT_EQ(zmGetFileSizeFromPath(big.c_str()), static_cast<int64_t>(3ull << 30));
    // A missing path gives 0, the same value as the empty file.
    EXPECT_EQ(zmGetFileSizeFromPath((folder / "none").c_str()), 0);

    // A folder that still has content is deleted; a second delete then fails.
    EXPECT_TRUE(zmDeleteFile(dir.c_str()));
    EXPECT_FALSE(zmIsFileExist(dir.c_str()));
    EXPECT_FALSE(zmDeleteFile(dir.c_str()));
    EXPECT_FALSE(zmIsFileExist(nullptr));
}

TEST_F(PluginParts, TextsAndViews) {
    struct Case {
        std::int32_t width;
        const char* result;
    };
    // Width 6 keeps 3 letters plus three dots. Widths of 8 or more return the 8-letter text
    // unchanged. Widths 2 and 0 give only the dots. A negative width leaves the text uncut.
    for (const Case& c : {Case{6, "abc..."}, Case{8, "abcdefgh"}, Case{9, "abcdefgh"}, Case{2, "..."},
                          Case{0, "..."}, Case{-1, "abcdefgh"}}) {
        EXPECT_EQ(zmOLUtils::formatByEllipsis("abcdefgh", c.width), c.result) << c.width;
    }
    EXPECT_EQ(zmOLUtils::formatByEllipsis(std::nullopt, -1), std::nullopt);

    QObject root;
    auto* plain = new QObject(&root);
    auto* matching = new QTimer(&root);
    new QTimer(matching);  // inside a match: not collected
    auto* deep = new QTimer(new QObject(plain));
    QList<QObject*> found;
    zmOLUtils::GetSubViewOfKind(&root, "QTimer", found);
    // The search goes depth-first in child order: plain comes before matching, so deep, found
    // inside plain, is listed first, and matching is not searched further.
    EXPECT_EQ(found, (QList<QObject*>{deep, matching}));
    zmOLUtils::GetSubViewOfKind(nullptr, "QTimer", found);
    // A null root adds nothing, and the two earlier results are not cleared.
    EXPECT_EQ(found.size(), 2);
}

}  // namespace
