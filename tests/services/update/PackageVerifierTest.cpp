// The checks a package passes before it may go to the installer, and the bounded run of gpgv.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "services/update/BoundedCommand.h"
#include "services/update/PackageVerifier.h"
#include "support/DebianPackage.h"
#include "support/Patience.h"
#include "support/TempFolder.h"
#include "support/TestSigningKey.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class PackageVerifierTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(key.valid()) << key.error(); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = temp / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    PackageVerifier verifier(std::uintmax_t maxBytes = 4096) {
        PackageVerifier::Config config;
        config.keyring = key.keyring();
        config.maxPackageBytes = maxBytes;
        return PackageVerifier(config);
    }

    TempFolder temp;
    TestSigningKey key{temp / "key"};
};

TEST_F(PackageVerifierTest, TheContentMustBeADebianPackageWithinTheLimit) {
    std::string header = DebianPackage().substr(0, 8 + 60);
    header[8 + 58] = '!';  // no closing "`\n"
    const struct {
        std::string bytes;
        std::optional<std::string> refusal;  // none: accepted
    } cases[] = {
        {DebianPackage(), std::nullopt},
        {DebianPackage("data", "debian-binary/"), std::nullopt},  // GNU ar's form of the name
        {"", "the package is empty"},
        {"<html>", "no ar archive"},
        {"!<arch>\n", "damaged ar archive"},
        {header, "damaged ar archive"},
        {DebianPackage("data", "control.tar.gz"), "its first member is not debian-binary"},
        {DebianPackage(std::string(4096, 'x')), "larger than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 24));
        const auto why = verifier().contentRefusal(write("p.deb", c.bytes));
        if (!c.refusal)
            EXPECT_EQ(why, std::nullopt);
        else
            EXPECT_THAT(why.value_or("accepted"), HasSubstr(*c.refusal));
    }
    ::symlink((temp / "p.deb").c_str(), (temp / "link.deb").c_str());
    EXPECT_THAT(verifier().contentRefusal(temp / "link.deb").value_or("accepted"),
                HasSubstr("cannot be read"));
}

TEST_F(PackageVerifierTest, APackageInPlaceIsCheckedByNameContentAndSignature) {
    const std::string deb = DebianPackage();
    const fs::path package = write("signalcast_5.0.deb", deb);
    ASSERT_TRUE(key.sign(package, PackageVerifier::signatureFile(package)));
    EXPECT_EQ(verifier().refusal(package), std::nullopt);

    // The same bytes under another name, a tampered package, an over-size signature, no keyring.
    const fs::path renamed = write("signalcast_5.0.pkg", deb);
    fs::copy_file(PackageVerifier::signatureFile(package), PackageVerifier::signatureFile(renamed));
    EXPECT_THAT(verifier().refusal(renamed).value_or(""), HasSubstr("not that of a Debian package"));
    write("signalcast_5.0.deb", DebianPackage("other bytes"));
    EXPECT_EQ(verifier().refusal(package), "the signature does not match the package");
    write("signalcast_5.0.deb.sig", std::string(PackageVerifier::kMaxSignatureBytes + 1, 'x'));
    EXPECT_EQ(verifier().refusal(package), "the signature file is not a signature");
    fs::remove(PackageVerifier::signatureFile(package));
    EXPECT_EQ(verifier().refusal(package), "the package has no signature");
    PackageVerifier::Config noKeyring;
    noKeyring.keyring = temp / "missing.gpg";
    EXPECT_THAT(PackageVerifier(noKeyring).refusal(renamed.parent_path() / "signalcast_5.0.deb").value_or(""),
                HasSubstr("missing.gpg is missing"));
}

// gpgv against keys made here: only a good signature of the package itself, by a key of the
// keyring that is neither revoked nor expired, and not expired itself, passes.
TEST_F(PackageVerifierTest, OnlyAGoodSignatureByAValidKeyOfTheKeyringPasses) {
    using Kind = TestSigningKey::Kind;
    const TestSigningKey stranger(temp / "stranger", "Someone Else");
    const TestSigningKey revoked(temp / "revoked", "Revoked", Kind::Revoked);
    const TestSigningKey expired(temp / "expired", "Expired", Kind::ExpiredKey);
    const TestSigningKey expiring(temp / "expiring", "Expiring", Kind::ExpiredSignatures);
    for (const TestSigningKey* k : {&stranger, &revoked, &expired, &expiring})
        ASSERT_TRUE(k->valid()) << k->error();
    const fs::path package = write("signalcast_5.0.deb", DebianPackage());
    const fs::path other = write("other.deb", DebianPackage("other bytes"));
    const struct {
        const char* what;
        const TestSigningKey& keyring;
        const TestSigningKey& signer;
        const fs::path& signedFile;
        std::optional<std::string> refusal;  // none: accepted
    } cases[] = {
        {"good", key, key, package, std::nullopt},
        {"another key", key, stranger, package, "the package is not signed by a key of the update keyring"},
        {"other data", key, key, other, "the signature does not match the package"},
        {"revoked key", revoked, revoked, package, "the package is signed by a revoked key"},
        {"expired key", expired, expired, package, "the package is signed by an expired key"},
        {"expired signature", expiring, expiring, package, "the signature has expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path signature = temp / "package.sig";
        ASSERT_TRUE(c.signer.sign(c.signedFile, signature));
        PackageVerifier::Config config;
        config.keyring = c.keyring.keyring();
        EXPECT_EQ(PackageVerifier(config).signatureRefusal(package, signature), c.refusal);
    }
}

// The statuses real keys cannot easily be made to give here, through a stand-in for gpgv: each
// doubtful one refuses, whatever else was printed and whatever the exit status.
TEST_F(PackageVerifierTest, EveryDoubtfulStatusRefusesWithItsReason) {
    const std::string good =
        "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG B95C096EBAE169E1 Good\n"
        "[GNUPG:] VALIDSIG D95F 2026-12-13 1797142893 0 4 0 22 8 00 D95F\n";
    const struct {
        std::string status;
        int exit;
        std::optional<std::string> refusal;
    } cases[] = {
        {good, 0, std::nullopt},
        {"[GNUPG:] GOODSIG B95C096EBAE169E1 Good\n", 0, "the signature was not verified (gpgv exit 0)"},
        {"[GNUPG:] VALIDSIG D95F 2026-12-13 1797142893 0 4 0 22 8 00 D95F\n", 0,
         "the signature was not verified (gpgv exit 0)"},
        {good, 1, "the signature was not verified (gpgv exit 1)"},
        {good + "[GNUPG:] KEYREVOKED\n", 0, "the package is signed by a revoked key"},
        {good + "[GNUPG:] REVSIG B95C096EBAE169E1 Good\n", 0, "the signature has been revoked"},
        {good + "[GNUPG:] KEYEXPIRED 1577923200\n", 0, "the package is signed by an expired key"},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG B95C096EBAE169E1 Good\n", 0,
         "the signature does not match the package"},
        {"[GNUPG:] ERRSIG B95C096EBAE169E1 22 8 00 1797142893 4 D95F\n", 2,
         "the signature cannot be checked (unknown algorithm or damaged signature)"},
        {"[GNUPG:] NODATA 1\n", 2, "the signature file is not a signature"},
    };
    const fs::path package = write("signalcast_5.0.deb", DebianPackage());
    const fs::path signature = write("signalcast_5.0.deb.sig", "signature");
    PackageVerifier::Config config;
    config.keyring = key.keyring();
    config.gpgv = temp / "gpgv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        write("gpgv", "#!/bin/sh\nprintf '" + c.status + "'\nexit " + std::to_string(c.exit) + "\n");
        fs::permissions(config.gpgv, fs::perms::owner_all);
        EXPECT_EQ(PackageVerifier(config).signatureRefusal(package, signature), c.refusal);
    }
}

TEST(BoundedCommandTest, TheRunIsBoundedInTimeAndOutput) {
    const auto hung = BoundedCommand::run("/bin/sleep", {"3600"}, std::chrono::milliseconds(200), 16);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.exitCode, -1);

    std::stop_source stop;
    stop.request_stop();
    const auto stopped =
        BoundedCommand::run("/bin/sleep", {"30"}, std::chrono::seconds(30), 16, stop.get_token());
    EXPECT_TRUE(stopped.stopped);

    // Arguments are passed as they are, never read by a shell.
    const auto echoed = BoundedCommand::run("/bin/echo", {"a;b", "$(id)", "0123456789"}, kPatience, 12);
    EXPECT_EQ(echoed.exitCode, 0);
    EXPECT_EQ(echoed.output, "a;b $(id) 01");

    const auto chatty =
        BoundedCommand::run("/bin/sh", {"-c", "head -c 1000000 /dev/zero; exit 3"}, kPatience, 10);
    EXPECT_EQ(chatty.exitCode, 3);
    EXPECT_EQ(chatty.output.size(), 10u);

    const auto missing = BoundedCommand::run("/nonexistent/gpgv", {}, kPatience, 10);
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_THAT(missing.startError, HasSubstr("/nonexistent/gpgv"));
}

}  // namespace
