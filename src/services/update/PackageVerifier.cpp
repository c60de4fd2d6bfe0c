#include "services/update/PackageVerifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "services/update/BoundedCommand.h"
#include "services/update/UpdatesFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::size_t kArHeaderSize = 60;
// gpgv's status lines are short; a few of them per signature.
constexpr std::size_t kMaxStatusBytes = 64 * 1024;

bool HasStatus(std::string_view output, std::string_view keyword) {
    const std::string line = "[GNUPG:] " + std::string(keyword) + " ";
    return output.rfind(line, 0) == 0 || output.find("\n" + line) != std::string_view::npos;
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

std::optional<std::string> PackageVerifier::signatureRefusal(const fs::path& package,
                                                             const fs::path& signature,
                                                             std::stop_token stop) const {
    std::error_code ec;
    if (!fs::is_regular_file(config_.keyring, ec))
        return "the update keyring " + config_.keyring.string() + " is missing";
    if (!fs::is_regular_file(signature, ec)) return "the package has no signature";
    const std::uintmax_t size = fs::file_size(signature, ec);
    if (ec || size == 0 || size > kMaxSignatureBytes) return "the signature file is not a signature";

    // Only the given keyring counts (gpgv then ignores the user's own); the status lines on
    // standard output are gpgv's machine-readable verdict.
    const BoundedCommand::Result run =
        BoundedCommand::run(config_.gpgv,
                            {"--status-fd", "1", "--keyring", fs::absolute(config_.keyring, ec).string(),
                             "--", fs::absolute(signature, ec).string(), fs::absolute(package, ec).string()},
                            config_.verifyTimeout, kMaxStatusBytes, stop);
    if (!run.startError.empty()) return "the signature cannot be checked: " + run.startError;
    if (run.stopped) return "the signature check was stopped";
    if (run.timedOut) return "the signature check took too long";
    // A good signature needs both gpgv's success and its VALIDSIG line.
    if (run.exitCode == 0 && HasStatus(run.output, "VALIDSIG") && !HasStatus(run.output, "BADSIG") &&
        !HasStatus(run.output, "ERRSIG"))
        return std::nullopt;
    if (HasStatus(run.output, "BADSIG")) return "the signature does not match the package";
    if (HasStatus(run.output, "NO_PUBKEY") || HasStatus(run.output, "ERRSIG"))
        return "the package is not signed by a key of the update keyring";
    if (HasStatus(run.output, "NODATA")) return "the signature file is not a signature";
    return "the signature was not verified (gpgv exit " + std::to_string(run.exitCode) + ")";
}

std::optional<std::string> PackageVerifier::refusal(const fs::path& package, std::stop_token stop) const {
    if (auto why = nameRefusal(package.filename().string())) return why;
    if (auto why = contentRefusal(package)) return why;
    return signatureRefusal(package, signatureFile(package), stop);
}
