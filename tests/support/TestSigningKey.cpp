/*
 * Builds a throwaway OpenPGP key by running gpg through the shell in a home folder of its own,
 * then exports the public key to keyring_. The constructor reads Kind to choose the key layout and
 * faked creation times, stops at the first gpg failure and records it in error_. fingerprint()
 * finds the primary key through the revocation certificate gpg leaves in the home. The two revoked
 * kinds export through a second home, revoked-home, so home_ keeps a key that still signs. sign()
 * and signatureOf() then reuse home_ with signOptions_, and the destructor stops the agent of each
 * home.
 */
#include "support/TestSigningKey.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The test folders hold no quotes, so single quotes keep each path one word for the shell.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which
// exportRevoked treats as failure.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Errors from creating the folders are ignored, so success rests on chmod alone, which fails when
// the folder is not there; 0700 keeps the home private to its owner, as gpg expects.
bool MakeHome(const fs::path& home) {
    std::error_code ec;
    fs::create_directories(home, ec);
    return ::chmod(home.c_str(), 0700) == 0;
}

// gpg's --faked-system-time for a moment some days ago (seconds since the epoch).
std::string FakedTime(std::chrono::seconds ago) {
    // Example: ten days ago is now minus 864000 seconds; the spaces on both sides let the option
    // sit before or after other arguments.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return " --faked-system-time " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - ago).count()) + " ";
}

}  // namespace

TestSigningKey::TestSigningKey(fs::path folder, std::string_view name, Kind kind)
    : folder_(std::move(folder)), home_(folder_ / "gnupg"), keyring_(folder_ / "keyring.gpg") {
    using std::chrono::hours;
    MakeHome(home_);
    const hours tenDays = hours(24 * 10);
    const bool madeBefore = kind == Kind::ExpiredKey || kind == Kind::ExpiredSignatures ||
                            kind == Kind::RotatedSubkey || kind == Kind::ExpiredSubkey;
    // Kinds that must look old are generated ten days back, so a one-day validity has run out by
    // now.
    const std::string made = madeBefore ? FakedTime(tenDays) : std::string();
    // Signing is set to nine days and 23 hours ago: after the key was made and inside its one day
    // of validity, so the signature was good at its own time and only expiry makes it fail now.
    if (kind == Kind::ExpiredKey || kind == Kind::ExpiredSignatures || kind == Kind::ExpiredSubkey)
        signOptions_ = FakedTime(tenDays - hours(1));
    if (kind == Kind::ExpiredSignatures) signOptions_ += " --default-sig-expire 1d ";
    // These sign with a subkey; their primary key only certifies.
    const bool subkeySigns = kind == Kind::Revoked || kind == Kind::RotatedSubkey ||
                             kind == Kind::RevokedSubkey || kind == Kind::ExpiredSubkey;
    // Subkey kinds get a primary key that only certifies; ExpiredKey's primary key signs for one
    // day; every other kind signs and never expires.
    if (!gpg(made + "--quick-generate-key '" + std::string(name) + " <updates@signalcast.test>' ed25519 " +
             (subkeySigns                ? "cert never"
              : kind == Kind::ExpiredKey ? "sign 1d"
                                         : "sign never"))) {
        error_ = "gpg could not make a key in " + home_.string();
        return;
    }
    // For RotatedSubkey the first subkey is backdated with one day of life and a second, made now
    // without a faked time, never expires and is the one left usable for signing.
    const bool firstExpires = kind == Kind::RotatedSubkey || kind == Kind::ExpiredSubkey;
    if (subkeySigns &&
        (!gpg(made + "--quick-add-key " + fingerprint() + " ed25519 sign " +
              (firstExpires ? "1d" : "never")) ||
         (kind == Kind::RotatedSubkey && !gpg("--quick-add-key " + fingerprint() + " ed25519 sign never")))) {
        error_ = "gpg could not add a signing subkey in " + home_.string();
        return;
    }
    std::error_code ec;
    if (kind == Kind::Revoked) {
        if (!exportRevoked()) error_ = "gpg could not export the revoked key";
    } else if (kind == Kind::RevokedSubkey) {
        if (!exportRevokedSubkey()) error_ = "gpg could not export the key with its revoked subkey";
    } else if (!gpg("--output " + Quoted(keyring_) + " --export") || fs::file_size(keyring_, ec) == 0) {
        error_ = "gpg could not export the key";
    }
}

// The certificate is named after the primary key's fingerprint, so its stem is the fingerprint,
// and a home holds one primary key; a missing or unreadable folder gives an empty string.
std::string TestSigningKey::fingerprint() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home_ / "openpgp-revocs.d", ec))
        if (entry.path().extension() == ".rev") return entry.path().stem().string();
    return {};
}

bool TestSigningKey::exportRevoked() {
    // gpg leaves a revocation certificate for every new key, its armour line disarmed by a colon.
    std::string text = Read(home_ / "openpgp-revocs.d" / (fingerprint() + ".rev"));
    // Erasing the one character found puts '-----BEGIN' back at the start of its line, so gpg
    // reads the block on import.
    if (const auto at = text.find(":-----BEGIN"); at != std::string::npos) text.erase(at, 1);
    const fs::path revocation = folder_ / "revocation.asc";
    const fs::path publicKey = folder_ / "public.gpg";
    // Written even when text is empty; the empty check below then fails the export.
    std::ofstream(revocation) << text;
    const fs::path other = folder_ / "revoked-home";
    std::error_code ec;
    // Importing the certificate into the second home revokes the key there only, and the keyring
    // is exported from that home.
    return MakeHome(other) && !text.empty() && gpg("--output " + Quoted(publicKey) + " --export") &&
           gpg("--import " + Quoted(publicKey) + " " + Quoted(revocation), other) &&
           gpg("--output " + Quoted(keyring_) + " --export", other) && fs::file_size(keyring_, ec) > 0;
}

bool TestSigningKey::exportRevokedSubkey() {
    // A copy of the home without the agent's sockets: the copy gets an agent of its own.
    const fs::path other = folder_ / "revoked-home";
    std::error_code ec;
    if (!MakeHome(other)) return false;
    // Only directories and regular files are copied, so sockets stay behind; any error from the
    // walk, from relative() or from a copy ends with false.
    for (auto it = fs::recursive_directory_iterator(home_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path to = other / fs::relative(it->path(), home_, ec);
        if (it->is_directory(ec))
            fs::create_directories(to, ec);
        else if (it->is_regular_file(ec))
            fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    // Choose the subkey, revoke it without a reason, save.
    const fs::path commands = folder_ / "revoke-subkey.txt";
    // Each line answers one prompt of --edit-key in turn: select the first subkey, revoke it,
    // confirm, reason 0, an empty description line, confirm, save. The same file later serves as
    // data for the warm-up signature.
    std::ofstream(commands) << "key 1\nrevkey\ny\n0\n\ny\nsave\n";
    // A signature first has the new agent take the (empty) passphrase, which the revocation needs.
    return gpg("--output /dev/null --detach-sign " + Quoted(commands), other) &&
           gpg("--command-file " + Quoted(commands) + " --edit-key " + fingerprint(), other) &&
           gpg("--output " + Quoted(keyring_) + " --export", other) && fs::file_size(keyring_, ec) > 0;
}

// revoked-home exists only for the revoked kinds; output is discarded and the exit status ignored.
TestSigningKey::~TestSigningKey() {
    std::error_code ec;
    for (const fs::path& home : {home_, folder_ / "revoked-home"}) {
        if (!fs::exists(home, ec)) continue;
        const std::string command = "gpgconf --homedir " + Quoted(home) + " --kill gpg-agent >/dev/null 2>&1";
        // An agent that has already gone is as good.
        [[maybe_unused]] const int ended = std::system(command.c_str());
    }
}

// Batch mode, --yes and loopback pinentry with an empty passphrase keep gpg from prompting; all
// output is discarded, so success is only a zero exit status. arguments goes in unquoted, so
// callers quote paths with Quoted().
bool TestSigningKey::gpg(const std::string& arguments, const fs::path& home) const {
    const std::string command = "gpg --homedir " + Quoted(home) +
                                " --batch --yes --quiet --pinentry-mode loopback --passphrase '' " +
                                arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool TestSigningKey::sign(const fs::path& file, const fs::path& signature) const {
    // signOptions_ is empty for kinds that sign now, and ends with a space otherwise so it joins
    // the rest.
    return gpg(signOptions_ + "--output " + Quoted(signature) + " --detach-sign " + Quoted(file));
}

// The counter is shared by every instance and atomic, so each call gets its own file names even
// with several keys in one folder or several threads; both files are removed whatever the outcome.
std::string TestSigningKey::signatureOf(std::string_view bytes) const {
    static std::atomic<int> counter{0};
    const std::string stem = "signed-" + std::to_string(counter++);
    const fs::path file = folder_ / stem;
    const fs::path signature = folder_ / (stem + ".sig");
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string out = sign(file, signature) ? Read(signature) : std::string();
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(signature, ec);
    return out;
}
