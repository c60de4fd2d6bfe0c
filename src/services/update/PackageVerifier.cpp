#include "services/update/PackageVerifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "services/update/BoundedCommand.h"
#include "services/update/UpdatesFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::size_t kArHeaderSize = 60;
// gpgv's status lines are short; a few of them per signature.
constexpr std::size_t kMaxStatusBytes = 64 * 1024;

// gpgv's status words that refuse a signature, most telling first, with what they mean.
constexpr std::pair<std::string_view, std::string_view> kDoubtfulStatuses[] = {
    {"BADSIG", "the signature does not match the package"},
    {"REVKEYSIG", "the package is signed by a revoked key"},
    {"KEYREVOKED", "the package is signed by a revoked key"},
    {"EXPKEYSIG", "the package is signed by an expired key"},
    // Also said of an expired subkey that did not sign: refused all the same.
    {"KEYEXPIRED", "the package is signed by an expired key"},
    {"REVSIG", "the signature has been revoked"},
    {"EXPSIG", "the signature has expired"},
    {"NO_PUBKEY", "the package is not signed by a key of the update keyring"},
    {"ERRSIG", "the signature cannot be checked (unknown algorithm or damaged signature)"},
    {"NODATA", "the signature file is not a signature"},
};

// A status line "[GNUPG:] KEYWORD" with or without arguments.
bool HasStatus(std::string_view output, std::string_view keyword) {
    const std::string line = "[GNUPG:] " + std::string(keyword);
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string_view text = output.substr(at, end - at);
        if (text.substr(0, line.size()) == line && (text.size() == line.size() || text[line.size()] == ' '))
            return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

fs::path PackageVerifier::signatureFile(const fs::path& package) {
    fs::path signature = package;
    signature += ".sig";
    return signature;
}

std::optional<std::string> PackageVerifier::nameRefusal(std::string_view packageName) {
    constexpr std::string_view suffix = ".deb";
    if (!UpdatesFolder::isSafePackageName(packageName) || packageName.size() <= suffix.size() ||
        packageName.substr(packageName.size() - suffix.size()) != suffix)
        return "the package name is not that of a Debian package (.deb)";
    return std::nullopt;
}

std::optional<std::string> PackageVerifier::contentRefusal(const fs::path& package) const {
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return "the package cannot be read: " + std::string(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "the package is not a regular file";
    if (st.st_size == 0) return "the package is empty";
    if (static_cast<std::uintmax_t>(st.st_size) > config_.maxPackageBytes)
        return "the package is larger than " + std::to_string(config_.maxPackageBytes) + " bytes";

    std::array<char, kArMagic.size() + kArHeaderSize> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::string_view bytes(head.data(), got);
    if (bytes.substr(0, kArMagic.size()) != kArMagic)
        return "the download is not a Debian package (no ar archive)";
    // The first member's header: a 16-byte name (padded with spaces, GNU ar ends it with '/') and
    // the closing "`\n".
    const std::string_view header = bytes.substr(kArMagic.size());
    if (header.size() < kArHeaderSize || header.substr(58, 2) != "`\n")
        return "the download is not a Debian package (damaged ar archive)";
    std::string_view name = header.substr(0, 16);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (name != "debian-binary")
        return "the download is not a Debian package (its first member is not debian-binary)";
    return std::nullopt;
}

std::optional<std::string> PackageVerifier::toolRefusal() const {
    std::error_code ec;
    if (!fs::is_regular_file(config_.keyring, ec))
        return "the update keyring " + config_.keyring.string() + " is missing";
    if (::access(config_.gpgv.c_str(), X_OK) != 0)
        return "the signature cannot be checked: " + config_.gpgv.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<PackageVerifier::SignatureRefusal> PackageVerifier::checkSignature(const fs::path& package,
                                                                                 const fs::path& signature,
                                                                                 std::stop_token stop) const {
    if (auto why = toolRefusal()) return SignatureRefusal{*why};
    std::error_code ec;
    if (!fs::is_regular_file(signature, ec)) return SignatureRefusal{"the package has no signature"};
    const std::uintmax_t size = fs::file_size(signature, ec);
    if (ec || size == 0 || size > kMaxSignatureBytes)
        return SignatureRefusal{"the signature file is not a signature"};

    // Only the given keyring counts (gpgv then ignores the user's own); the status lines on
    // standard output are gpgv's machine-readable verdict.
    const BoundedCommand::Result run =
        BoundedCommand::run(config_.gpgv,
                            {"--status-fd", "1", "--keyring", fs::absolute(config_.keyring, ec).string(),
                             "--", fs::absolute(signature, ec).string(), fs::absolute(package, ec).string()},
                            config_.verifyTimeout, kMaxStatusBytes, stop);
    if (!run.startError.empty())
        return SignatureRefusal{"the signature cannot be checked: " + run.startError, false};
    if (run.stopped) return SignatureRefusal{"the signature check was stopped", false};
    if (run.timedOut) return SignatureRefusal{"the signature check took too long", false};
    // gpgv exits 0 and says VALIDSIG for a revoked or expired key too: every doubtful status
    // refuses, whatever else it printed (a file may hold several signatures).
    for (const auto& [status, why] : kDoubtfulStatuses)
        if (HasStatus(run.output, status)) return SignatureRefusal{std::string(why)};
    if (run.exitCode == 0 && HasStatus(run.output, "GOODSIG") && HasStatus(run.output, "VALIDSIG"))
        return std::nullopt;
    return SignatureRefusal{"the signature was not verified (gpgv exit " + std::to_string(run.exitCode) +
                            ")"};
}

std::optional<std::string> PackageVerifier::signatureRefusal(const fs::path& package,
                                                             const fs::path& signature,
                                                             std::stop_token stop) const {
    std::optional<SignatureRefusal> refused = checkSignature(package, signature, stop);
    if (!refused) return std::nullopt;
    return std::move(refused->why);
}

std::optional<std::string> PackageVerifier::refusal(const fs::path& package, std::stop_token stop) const {
    if (auto why = nameRefusal(package.filename().string())) return why;
    if (auto why = contentRefusal(package)) return why;
    return signatureRefusal(package, signatureFile(package), stop);
}
