#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// Decides whether a downloaded update may go to the installer: a Debian package (by its name and
// its content) within a size limit, with a detached OpenPGP signature beside it ("<package>.sig")
// that gpgv verifies against the update keyring. Every check answers why it refuses, or nothing.
class PackageVerifier {
public:
    struct Config {
        // The keyring of the keys updates are signed with (named at build time).
        std::filesystem::path keyring;
        std::filesystem::path gpgv = "/usr/bin/gpgv";
        std::uintmax_t maxPackageBytes = std::uintmax_t{256} << 20;
        // How long gpgv may take before it is ended and the package refused.
        std::chrono::milliseconds verifyTimeout{std::chrono::seconds(60)};
    };
    // A detached signature is a few hundred bytes; anything far larger is not one.
    static constexpr std::uintmax_t kMaxSignatureBytes = 64 * 1024;

    explicit PackageVerifier(Config config) : config_(std::move(config)) {}
    const Config& config() const { return config_; }

    static std::filesystem::path signatureFile(const std::filesystem::path& package);

    // A plain file name ending in ".deb".
    static std::optional<std::string> nameRefusal(std::string_view packageName);
    // A regular, non-empty file within the size limit that is an ar archive whose first member is
    // "debian-binary".
    std::optional<std::string> contentRefusal(const std::filesystem::path& package) const;
    // What no signature can pass without: the keyring and gpgv are there.
    std::optional<std::string> toolRefusal() const;

    struct SignatureRefusal {
        std::string why;
        // The verdict on these files (or on this build's keyring): checking them again answers the
        // same. False when the check did not come to one (stopped, too slow, gpgv not started).
        bool verdict = true;
    };
    // gpgv finds a good signature over package by a key of the keyring, and nothing doubtful: no
    // revoked or expired key, no expired or revoked signature, no other signature that fails.
    std::optional<SignatureRefusal> checkSignature(const std::filesystem::path& package,
                                                   const std::filesystem::path& signature,
                                                   std::stop_token stop = {}) const;
    // The same, its reason only.
    std::optional<std::string> signatureRefusal(const std::filesystem::path& package,
                                                const std::filesystem::path& signature,
                                                std::stop_token stop = {}) const;
    // All of them, for a package with its signature beside it.
    std::optional<std::string> refusal(const std::filesystem::path& package, std::stop_token stop = {}) const;

private:
    Config config_;
};
