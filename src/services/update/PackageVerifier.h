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
// that gpgv verifies against the update keyring, and whose control fields name this program and
// the version offered. Every check answers why it refuses, or nothing.
class PackageVerifier {
public:
    struct Config {
        // The keyring of the keys updates are signed with (named at build time).
        std::filesystem::path keyring;
        std::filesystem::path gpgv = "/usr/bin/gpgv";
        std::uintmax_t maxPackageBytes = std::uintmax_t{256} << 20;
        // How long gpgv (or dpkg-deb) may take before it is ended and the package refused.
        std::chrono::milliseconds verifyTimeout{std::chrono::seconds(60)};
        // The Debian package this program is installed from: an update must be of it.
        std::string debianPackage;
        std::filesystem::path dpkgDeb = "/usr/bin/dpkg-deb";
    };
    // A detached signature is a few hundred bytes; anything far larger is not one.
    static constexpr std::uintmax_t kMaxSignatureBytes = 64 * 1024;

    explicit PackageVerifier(Config config) : config_(std::move(config)) {}
    const Config& config() const { return config_; }

    static std::filesystem::path signatureFile(const std::filesystem::path& package);

    struct Refusal {
        std::string why;
        // A verdict on these files: checking them again answers the same. False when the check did
        // not come to one (a file or tool that cannot be read or run at the moment, a tool
        // stopped, too slow or ended by a signal, control fields dpkg-deb did not read).
        bool verdict = true;
    };

    // A plain file name ending in ".deb".
    static std::optional<std::string> nameRefusal(std::string_view packageName);
    // A regular, non-empty file within the size limit that is an ar archive whose first member is
    // "debian-binary".
    std::optional<Refusal> checkContent(const std::filesystem::path& package) const;
    // The same, its reason only.
    std::optional<std::string> contentRefusal(const std::filesystem::path& package) const;
    // What no signature can pass without: a keyring that can be read, and gpgv.
    std::optional<std::string> toolRefusal() const;

    // gpgv exits 0 and finds every signature over package good and valid, none made by a revoked or
    // expired key or by a key not in the keyring, none expired, revoked or beyond checking.
    std::optional<Refusal> checkSignature(const std::filesystem::path& package,
                                          const std::filesystem::path& signature,
                                          std::stop_token stop = {}) const;
    // The same, its reason only.
    std::optional<std::string> signatureRefusal(const std::filesystem::path& package,
                                                const std::filesystem::path& signature,
                                                std::stop_token stop = {}) const;
    // The package's control fields (read by dpkg-deb; only of a package whose signature passed)
    // name the Debian package of this program and the offered version, which is newer than the
    // running one. The offered version may be the package's whole version or the part before its
    // Debian revision ("-1").
    std::optional<Refusal> checkControl(const std::filesystem::path& package, std::string_view offeredVersion,
                                        std::string_view runningVersion, std::stop_token stop = {}) const;
    // Name, content and signature, for a package with its signature beside it.
    std::optional<std::string> refusal(const std::filesystem::path& package, std::stop_token stop = {}) const;

private:
    Config config_;
};
