#include "services/update/PackageVerifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/CompareToVersion.h"
#include "services/update/BoundedCommand.h"
#include "services/update/UpdatesFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::size_t kArHeaderSize = 60;
// gpgv's status lines are short; a few of them per signature.
constexpr std::size_t kMaxStatusBytes = 64 * 1024;

// gpgv's status words that refuse a signature, most telling first, with what they mean. gpgv says
// REVKEYSIG or EXPKEYSIG in place of GOODSIG when the key that signed is revoked or expired; its
// KEYREVOKED and KEYEXPIRED lines may be about another key of the keyring (an older subkey), so
// they refuse nothing by themselves.
constexpr std::pair<std::string_view, std::string_view> kRefusingStatuses[] = {
    {"BADSIG", "the signature does not match the package"},
    {"REVKEYSIG", "the package is signed by a revoked key"},
    {"EXPKEYSIG", "the package is signed by an expired key"},
    {"REVSIG", "the signature has been revoked"},
    {"EXPSIG", "the signature has expired"},
    {"NO_PUBKEY", "the package is not signed by a key of the update keyring"},
    {"ERRSIG", "the signature cannot be checked (unknown algorithm or damaged signature)"},
    {"NODATA", "the signature file is not a signature"},
};

// The text after prefix of each line of output that begins with it.
std::vector<std::string_view> LinesAfter(std::string_view output, std::string_view prefix) {
    std::vector<std::string_view> rests;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string_view line = output.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, prefix.size()) == prefix) rests.push_back(line.substr(prefix.size()));
    }
    return rests;
}

// The status lines ("[GNUPG:] KEYWORD" with or without arguments), their keywords only.
std::vector<std::string_view> StatusKeywords(std::string_view output) {
    std::vector<std::string_view> keywords = LinesAfter(output, "[GNUPG:] ");
    for (std::string_view& keyword : keywords) keyword = keyword.substr(0, keyword.find(' '));
    return keywords;
}

// Every signature of the file is good and valid, and there is one. Each signature's lines begin
// with NEWSIG; without one, all the lines are about a single signature.
bool EverySignatureGoodAndValid(const std::vector<std::string_view>& keywords) {
    const bool marked = std::find(keywords.begin(), keywords.end(), "NEWSIG") != keywords.end();
    int signatures = marked ? 0 : 1;
    bool good = false;
    bool valid = false;
    bool earlierPassed = true;
    for (std::string_view keyword : keywords) {
        if (keyword == "NEWSIG") {
            if (signatures > 0) earlierPassed = earlierPassed && good && valid;
            ++signatures;
            good = valid = false;
        }
        good = good || keyword == "GOODSIG";
        valid = valid || keyword == "VALIDSIG";
    }
    return signatures > 0 && earlierPassed && good && valid;
}

// The value of a "Field: value" line of dpkg-deb's answer (empty when there is none).
std::string ControlField(std::string_view output, std::string_view field) {
    const auto values = LinesAfter(output, std::string(field) + ": ");
    return values.empty() ? std::string() : std::string(values.front());
}

// A run of a checking tool that did not come to its end: why, and no verdict.
std::optional<PackageVerifier::Refusal> UnfinishedRun(const BoundedCommand::Result& run,
                                                      std::string_view cannotRun, std::string_view check) {
    const std::string what(check);
    if (!run.startError.empty())
        return PackageVerifier::Refusal{std::string(cannotRun) + run.startError, false};
    if (run.stopped) return PackageVerifier::Refusal{what + " was stopped", false};
    if (run.timedOut) return PackageVerifier::Refusal{what + " took too long", false};
    if (run.signal != 0)
        return PackageVerifier::Refusal{what + " was ended by signal " + std::to_string(run.signal), false};
    return std::nullopt;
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

std::optional<PackageVerifier::Refusal> PackageVerifier::checkContent(const fs::path& package) const {
    // What this machine's files do (a file that cannot be read, or is a link) says nothing of the
    // package itself.
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Refusal{"the package cannot be read: " + std::string(std::strerror(errno)), false};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Refusal{"the package is not a regular file", false};
    if (st.st_size == 0) return Refusal{"the package is empty"};
    if (static_cast<std::uintmax_t>(st.st_size) > config_.maxPackageBytes)
        return Refusal{"the package is larger than " + std::to_string(config_.maxPackageBytes) + " bytes"};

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
        return Refusal{"the download is not a Debian package (no ar archive)"};
    // The first member's header: a 16-byte name (padded with spaces, GNU ar ends it with '/') and
    // the closing "`\n".
    const std::string_view header = bytes.substr(kArMagic.size());
    if (header.size() < kArHeaderSize || header.substr(58, 2) != "`\n")
        return Refusal{"the download is not a Debian package (damaged ar archive)"};
    std::string_view name = header.substr(0, 16);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (name != "debian-binary")
        return Refusal{"the download is not a Debian package (its first member is not debian-binary)"};
    return std::nullopt;
}

std::optional<std::string> PackageVerifier::contentRefusal(const fs::path& package) const {
    std::optional<Refusal> refused = checkContent(package);
    if (!refused) return std::nullopt;
    return std::move(refused->why);
}

std::optional<std::string> PackageVerifier::toolRefusal() const {
    const int fd = ::open(config_.keyring.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fstat(fd, &st) != 0) error = errno;
    if (fd >= 0 && error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    if (fd >= 0) ::close(fd);
    if (error != 0)
        return "the update keyring " + config_.keyring.string() +
               " cannot be read: " + (error == EINVAL ? std::string("not a file") : std::strerror(error));
    if (::access(config_.gpgv.c_str(), X_OK) != 0)
        return "the signature cannot be checked: " + config_.gpgv.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<PackageVerifier::Refusal> PackageVerifier::checkSignature(const fs::path& package,
                                                                        const fs::path& signature,
                                                                        std::stop_token stop) const {
    // Without the keyring or gpgv nothing is checked: no verdict on the package.
    if (auto why = toolRefusal()) return Refusal{*why, false};
    std::error_code ec;
    if (!fs::is_regular_file(signature, ec)) return Refusal{"the package has no signature"};
    const std::uintmax_t size = fs::file_size(signature, ec);
    if (ec || size == 0 || size > kMaxSignatureBytes) return Refusal{"the signature file is not a signature"};

    // Only the given keyring counts (gpgv then ignores the user's own); the status lines on
    // standard output are gpgv's machine-readable verdict.
    const BoundedCommand::Result run =
        BoundedCommand::run(config_.gpgv,
                            {"--status-fd", "1", "--keyring", fs::absolute(config_.keyring, ec).string(),
                             "--", fs::absolute(signature, ec).string(), fs::absolute(package, ec).string()},
                            config_.verifyTimeout, kMaxStatusBytes, stop);
    if (auto unfinished = UnfinishedRun(run, "the signature cannot be checked: ", "the signature check"))
        return unfinished;
    const std::vector<std::string_view> keywords = StatusKeywords(run.output);
    const auto said = [&](std::string_view status) {
        return std::find(keywords.begin(), keywords.end(), status) != keywords.end();
    };
    std::optional<Refusal> refused;
    for (const auto& [status, why] : kRefusingStatuses)
        if (!refused && said(status)) refused = Refusal{std::string(why)};
    if (!refused && run.exitCode == 0 && EverySignatureGoodAndValid(keywords)) return std::nullopt;
    if (!refused)
        refused = Refusal{"the signature was not verified (gpgv exit " + std::to_string(run.exitCode) + ")"};
    // gpgv that could not read the keyring says the key is unknown: that is no verdict either.
    if (auto why = toolRefusal()) return Refusal{*why, false};
    return refused;
}

std::optional<std::string> PackageVerifier::signatureRefusal(const fs::path& package,
                                                             const fs::path& signature,
                                                             std::stop_token stop) const {
    std::optional<Refusal> refused = checkSignature(package, signature, stop);
    if (!refused) return std::nullopt;
    return std::move(refused->why);
}

std::optional<PackageVerifier::Refusal> PackageVerifier::checkControl(const fs::path& package,
                                                                      std::string_view offeredVersion,
                                                                      std::string_view runningVersion,
                                                                      std::stop_token stop) const {
    std::error_code ec;
    const BoundedCommand::Result run = BoundedCommand::run(
        config_.dpkgDeb, {"--field", "--", fs::absolute(package, ec).string(), "Package", "Version"},
        config_.verifyTimeout, kMaxStatusBytes, stop);
    if (auto unfinished =
            UnfinishedRun(run, "the package's control fields cannot be read: ", "the control check"))
        return unfinished;
    // dpkg-deb exits 2 alike for a damaged package and for a machine it cannot work on now (no
    // tar, a missing or full TMPDIR). The package passed its signature, so the machine is the
    // likelier cause: no verdict.
    if (run.exitCode != 0)
        return Refusal{"the package's control fields cannot be read (dpkg-deb exit " +
                           std::to_string(run.exitCode) + ")",
                       false};
    const std::string name = ControlField(run.output, "Package");
    const std::string version = ControlField(run.output, "Version");
    if (name != config_.debianPackage)
        return Refusal{"the package is " + name + ", not " + config_.debianPackage};
    // The version without its Debian revision; the feed may name either.
    const std::string_view upstream = std::string_view(version).substr(0, version.rfind('-'));
    if (version != offeredVersion && upstream != offeredVersion)
        return Refusal{"the package is version " + version + ", not the offered " +
                       std::string(offeredVersion)};
    if (!CompareToVersion::isNewerThanVersion(upstream, runningVersion))
        return Refusal{"the package's version " + std::string(upstream) +
                       " is not newer than this program's " + std::string(runningVersion)};
    return std::nullopt;
}

std::optional<std::string> PackageVerifier::refusal(const fs::path& package, std::stop_token stop) const {
    if (auto why = nameRefusal(package.filename().string())) return why;
    if (auto why = contentRefusal(package)) return why;
    return signatureRefusal(package, signatureFile(package), stop);
}
