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

// Every test gets a temp folder and a signing key made inside it; temp is declared before key, so
// the folder exists when the key is built in temp / "key".
class PackageVerifierTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(key.valid()) << key.error(); }

    // The stream is a temporary, flushed and closed at the end of its statement, so the file is
    // complete when the path is returned; an existing file is overwritten.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = temp / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The default limit of 8192 bytes is what the over-size case below exceeds.
    PackageVerifier verifier(std::uintmax_t maxBytes = 8192) {
        PackageVerifier::Config config;
        config.keyring = key.keyring();
        config.maxPackageBytes = maxBytes;
        return PackageVerifier(config);
    }

    TempFolder temp;
    TestSigningKey key{temp / "key"};
};

TEST_F(PackageVerifierTest, TheContentMustBeADebianPackageWithinTheLimit) {
    // The first 8 bytes are the ar magic, then a 60-byte member header whose last two bytes
    // (offsets 58 and 59 within it) must be "`\n"; overwriting offset 58 damages that header.
    std::string header = DebianPackage().substr(0, 8 + 60);
    header[8 + 58] = '!';  // no closing "`\n"
    // Accepted: a normal package, and one whose first member name has GNU ar's trailing slash.
    // Refused: an empty file, a non-ar file, the magic alone, a damaged header, a wrong first
    // member, and 8192 content bytes, which with the headers exceed the limit.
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
        {DebianPackage(std::string(8192, 'x')), "larger than 8192 bytes"},
    };
    for (const auto& c : cases) {
        // Only the first 24 bytes are shown, so the 8 KiB case does not flood the trace.
        SCOPED_TRACE(c.bytes.substr(0, 24));
        const auto why = verifier().contentRefusal(write("p.deb", c.bytes));
        if (!c.refusal)
            EXPECT_EQ(why, std::nullopt);
        else
            EXPECT_THAT(why.value_or("accepted"), HasSubstr(*c.refusal));
    }
    // The link points at p.deb, which now holds the last, over-size case, yet the refusal is about
    // reading, not size.
    ASSERT_EQ(::symlink((temp / "p.deb").c_str(), (temp / "link.deb").c_str()), 0);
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
    // New bytes under the old signature.
    write("signalcast_5.0.deb", DebianPackage("other bytes"));
    EXPECT_EQ(verifier().refusal(package), "the signature does not match the package");
    // One byte over kMaxSignatureBytes is refused as not a signature.
    write("signalcast_5.0.deb.sig", std::string(PackageVerifier::kMaxSignatureBytes + 1, 'x'));
    EXPECT_EQ(verifier().refusal(package), "the signature file is not a signature");
    fs::remove(PackageVerifier::signatureFile(package));
    EXPECT_EQ(verifier().refusal(package), "the package has no signature");
    // Only the keyring is set; the refusal names the missing keyring's path.
    PackageVerifier::Config noKeyring;
    noKeyring.keyring = temp / "missing.gpg";
    EXPECT_THAT(PackageVerifier(noKeyring).refusal(renamed.parent_path() / "signalcast_5.0.deb").value_or(""),
                HasSubstr("missing.gpg cannot be read"));
}

// gpgv against keys made here: only a good signature of the package itself, by a key of the
// keyring that is neither revoked nor expired, and not expired itself, passes. An expired subkey
// that did not sign (a key rotation) does not matter.
TEST_F(PackageVerifierTest, OnlyAGoodSignatureByAValidKeyOfTheKeyringPasses) {
    using Kind = TestSigningKey::Kind;
    // Each key lives in its own folder under temp, with its own keyring.
    const TestSigningKey stranger(temp / "stranger", "Someone Else");
    const TestSigningKey revoked(temp / "revoked", "Revoked", Kind::Revoked);
    const TestSigningKey expired(temp / "expired", "Expired", Kind::ExpiredKey);
    const TestSigningKey expiring(temp / "expiring", "Expiring", Kind::ExpiredSignatures);
    const TestSigningKey rotated(temp / "rotated", "Rotated", Kind::RotatedSubkey);
    const TestSigningKey revokedSubkey(temp / "revoked-subkey", "Revoked Subkey", Kind::RevokedSubkey);
    const TestSigningKey expiredSubkey(temp / "expired-subkey", "Expired Subkey", Kind::ExpiredSubkey);
    for (const TestSigningKey* k :
         {&stranger, &revoked, &expired, &expiring, &rotated, &revokedSubkey, &expiredSubkey})
        ASSERT_TRUE(k->valid()) << k->error();
    const fs::path package = write("signalcast_5.0.deb", DebianPackage());
    const fs::path other = write("other.deb", DebianPackage("other bytes"));
    // The fields are references into locals of this test, valid for the whole loop.
    const struct {
        const char* what;
        const TestSigningKey& keyring;
        const TestSigningKey& signer;
        const fs::path& signedFile;
        std::optional<std::string> refusal;  // none: accepted
    } cases[] = {
        {"good", key, key, package, std::nullopt},
        {"old subkey expired, new subkey signs", rotated, rotated, package, std::nullopt},
        {"another key", key, stranger, package, "the package is not signed by a key of the update keyring"},
        {"other data", key, key, other, "the signature does not match the package"},
        {"revoked primary key", revoked, revoked, package, "the package is signed by a revoked key"},
        {"revoked signing subkey", revokedSubkey, revokedSubkey, package,
         "the package is signed by a revoked key"},
        {"expired key", expired, expired, package, "the package is signed by an expired key"},
        {"expired signing subkey", expiredSubkey, expiredSubkey, package,
         "the package is signed by an expired key"},
        {"expired signature", expiring, expiring, package, "the signature has expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One signature file, overwritten each case.
        const fs::path signature = temp / "package.sig";
        // The signature is made over signedFile but checked against package, which is how "other
        // data" gives a mismatch.
        ASSERT_TRUE(c.signer.sign(c.signedFile, signature));
        PackageVerifier::Config config;
        config.keyring = c.keyring.keyring();
        const auto refused = PackageVerifier(config).checkSignature(package, signature);
        EXPECT_EQ(refused ? std::optional(refused->why) : std::nullopt, c.refusal);
        if (refused) {
            // Every refusal here comes from a gpgv that ran to its end, so each is a verdict.
            EXPECT_TRUE(refused->verdict);
        }
    }
}

// The statuses real keys cannot easily be made to give here, through a stand-in for gpgv: a
// signature passes when gpgv exits 0, every signature in the file is good and valid, and none of
// the refusing statuses appears, whatever else was printed.
TEST_F(PackageVerifierTest, EveryRefusingStatusRefusesWithItsReason) {
    // good is one complete, valid signature: NEWSIG, GOODSIG, VALIDSIG.
    const std::string good =
        "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG B95C096EBAE169E1 Good\n"
        "[GNUPG:] VALIDSIG D95F 2026-12-13 1797142893 0 4 0 22 8 00 D95F\n";
    const std::string notVerified = "the signature was not verified (gpgv exit 0)";
    // Rules the cases show: GOODSIG or VALIDSIG alone is not enough; a further NEWSIG without both
    // refuses; empty output refuses; exit 1 refuses even with good status lines; any REVKEYSIG,
    // EXPKEYSIG, REVSIG, EXPSIG, BADSIG or NO_PUBKEY refuses with its own reason.
    const struct {
        std::string status;
        int exit;
        std::optional<std::string> refusal;
    } cases[] = {
        {good, 0, std::nullopt},
        {good + good, 0, std::nullopt},
        // Said of keys that did not sign: an older subkey that expired or was revoked.
        {"[GNUPG:] NEWSIG\n[GNUPG:] KEYEXPIRED 1577923200\n[GNUPG:] KEYREVOKED\n" + good.substr(16), 0,
         std::nullopt},
        {"[GNUPG:] GOODSIG B95C096EBAE169E1 Good\n", 0, notVerified},
        {"[GNUPG:] VALIDSIG D95F 2026-12-13 1797142893 0 4 0 22 8 00 D95F\n", 0, notVerified},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG B95C096EBAE169E1 Good\n", 0, notVerified},
        {good + "[GNUPG:] NEWSIG\n", 0, notVerified},
        {"", 0, notVerified},
        {good, 1, "the signature was not verified (gpgv exit 1)"},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] REVKEYSIG B95C096EBAE169E1 Old\n", 0,
         "the package is signed by a revoked key"},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] EXPKEYSIG B95C096EBAE169E1 Old\n", 0,
         "the package is signed by an expired key"},
        {good + "[GNUPG:] REVSIG B95C096EBAE169E1 Good\n", 0, "the signature has been revoked"},
        {good + "[GNUPG:] EXPSIG B95C096EBAE169E1 Good\n", 0, "the signature has expired"},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG B95C096EBAE169E1 Good\n", 0,
         "the signature does not match the package"},
        {good + "[GNUPG:] NEWSIG\n[GNUPG:] NO_PUBKEY 0123456789ABCDEF\n", 0,
         "the package is not signed by a key of the update keyring"},
        {"[GNUPG:] ERRSIG B95C096EBAE169E1 22 8 00 1797142893 4 D95F\n", 2,
         "the signature cannot be checked (unknown algorithm or damaged signature)"},
        {"[GNUPG:] NODATA 1\n", 2, "the signature file is not a signature"},
    };
    const fs::path package = write("signalcast_5.0.deb", DebianPackage());
    // gpgv here is a script that ignores its input, so the file contents do not matter.
    const fs::path signature = write("signalcast_5.0.deb.sig", "signature");
    PackageVerifier::Config config;
    config.keyring = key.keyring();
    config.gpgv = temp / "gpgv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The script prints the case's status lines and exits with its code; it is rewritten every
        // case.
        write("gpgv", "#!/bin/sh\nprintf '" + c.status + "'\nexit " + std::to_string(c.exit) + "\n");
        // Owner read, write and execute, so the file can be run.
        fs::permissions(config.gpgv, fs::perms::owner_all);
        EXPECT_EQ(PackageVerifier(config).signatureRefusal(package, signature), c.refusal);
    }
}

// Only a gpgv that ran to its end and refused gives a verdict on the package (one the update check
// remembers); a check that could not run, or not to its end, refuses this time only.
TEST_F(PackageVerifierTest, OnlyAGpgvThatRanToItsEndGivesAVerdict) {
    const fs::path package = write("signalcast_5.0.deb", DebianPackage());
    // The real gpgv sees a signature over other bytes, which is a mismatch.
    const fs::path signature = write("signalcast_5.0.deb.sig", key.signatureOf("other bytes"));
    const fs::path keyring = temp / "keyring.gpg";
    // Removes the keyring while the script runs, before it prints anything.
    const std::string vanish = "rm -f '" + keyring.string() + "'\n";
    const std::string unknownKey =
        "printf '[GNUPG:] NEWSIG\\n[GNUPG:] ERRSIG B95C 22 8 00 1797142893 9 -\\n"
        "[GNUPG:] NO_PUBKEY B95C\\n'\nexit 2\n";
    // Only a bad signature and an unknown key are verdicts; a kill, a time-out, a missing gpgv or
    // a keyring missing before or during the run refuse without one.
    const struct {
        const char* what;
        std::optional<std::string> gpgv;  // a stand-in's script; none: the real one
        bool keyringThere;
        bool verdict;
        std::string reason;
    } cases[] = {
        {"a bad signature", std::nullopt, true, true, "the signature does not match the package"},
        {"an unknown key", unknownKey, true, true, "not signed by a key of the update keyring"},
        {"gpgv killed by a signal", "printf '[GNUPG:] NEWSIG\\n'\nkill -KILL $$\n", true, false,
         "ended by signal 9"},
        {"gpgv too slow", "exec sleep 60\n", true, false, "took too long"},
        {"no gpgv", "", true, false, "cannot be checked"},
        {"no keyring", std::nullopt, false, false, "keyring.gpg cannot be read"},
        {"the keyring gone while gpgv ran", vanish + unknownKey, true, false, "keyring.gpg cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no keyring and copies it in only when keyringThere.
        fs::remove(keyring);
        if (c.keyringThere) fs::copy_file(key.keyring(), keyring);
        PackageVerifier::Config config;
        config.keyring = keyring;
        // Only the stand-in that sleeps meets a short bound: a busy machine must not make the others slow.
        const bool slow = std::string_view(c.what) == "gpgv too slow";
        config.verifyTimeout = slow ? std::chrono::milliseconds(300) : kPatience;
        // With no script the configured default gpgv runs; an empty script leaves config.gpgv
        // pointing at a removed file.
        if (c.gpgv) {
            config.gpgv = temp / "gpgv";
            fs::remove(config.gpgv);
            if (!c.gpgv->empty()) {
                write("gpgv", "#!/bin/sh\n" + *c.gpgv);
                fs::permissions(config.gpgv, fs::perms::owner_all);
            }
        }
        const auto refused = PackageVerifier(config).checkSignature(package, signature);
        // Every case refuses, so refused is always set here.
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->verdict, c.verdict);
        EXPECT_THAT(refused->why, HasSubstr(c.reason));
    }
}

TEST(BoundedCommandTest, TheRunIsBoundedInTimeAndOutput) {
    // 200 ms against a sleep of an hour: the run is cut, timedOut is set and exitCode is -1.
    const auto hung = BoundedCommand::run("/bin/sleep", {"3600"}, std::chrono::milliseconds(200), 16);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.exitCode, -1);

    // A stop requested before the run starts still marks the result stopped.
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

    // A missing program gives exitCode -1 and a start error naming its path.
    const auto missing = BoundedCommand::run("/nonexistent/gpgv", {}, kPatience, 10);
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_THAT(missing.startError, HasSubstr("/nonexistent/gpgv"));
}

}  // namespace
