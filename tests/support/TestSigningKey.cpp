#include "support/TestSigningKey.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The test folders hold no quotes, so single quotes keep each path one word for the shell.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TestSigningKey::TestSigningKey(fs::path folder, std::string_view name)
    : folder_(std::move(folder)), home_(folder_ / "gnupg"), keyring_(folder_ / "keyring.gpg") {
    std::error_code ec;
    fs::create_directories(home_, ec);
    ::chmod(home_.c_str(), 0700);
    if (!gpg("--quick-generate-key '" + std::string(name) +
             " <updates@signalcast.test>' ed25519 sign never")) {
        error_ = "gpg could not make a key in " + home_.string();
        return;
    }
    if (!gpg("--output " + Quoted(keyring_) + " --export") || fs::file_size(keyring_, ec) == 0)
        error_ = "gpg could not export the key";
}

TestSigningKey::~TestSigningKey() {
    const std::string command = "gpgconf --homedir " + Quoted(home_) + " --kill gpg-agent >/dev/null 2>&1";
    (void)std::system(command.c_str());
}

bool TestSigningKey::gpg(const std::string& arguments) const {
    const std::string command = "gpg --homedir " + Quoted(home_) +
                                " --batch --yes --quiet --pinentry-mode loopback --passphrase '' " +
                                arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool TestSigningKey::sign(const fs::path& file, const fs::path& signature) const {
    return gpg("--output " + Quoted(signature) + " --detach-sign " + Quoted(file));
}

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
