/*
 * Makes a self-signed CA key and certificate in its temporary folder at construction, then signs
 * server certificates with it through issue, each step one openssl run; error_ keeps the reason of
 * the last failed run.
 */
#include "support/TestCertificateAuthority.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <mutex>

// Handed to posix_spawnp, so openssl runs with this program's environment variables.
extern char** environ;

TestCertificateAuthority::TestCertificateAuthority(std::string commonName) {
    if (folder_.path().empty()) {
        error_ = "no temporary folder";
        return;
    }
    // An EC P-256 key left unencrypted, valid two days, marked as a CA that may sign certificates.
    valid_ = run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", (folder_ / "ca.key").string(), "-out", caFile().string(), "-days", "2", "-subj",
                  "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                  "keyUsage=critical,keyCertSign,cRLSign"});
}

std::optional<TestCertificateAuthority::ServerCertificate> TestCertificateAuthority::issue(
    const std::vector<std::string>& names) {
    // Nothing is issued without a CA or without names, since the first name becomes the subject.
    if (!valid_ || names.empty()) return std::nullopt;
    // Numbered per call, so each certificate gets its own files: the first is server1.pem and
    // server1.key.
    const std::string stem = "server" + std::to_string(++issued_);
    ServerCertificate out{folder_ / (stem + ".pem"), folder_ / (stem + ".key")};
    const auto csr = folder_ / (stem + ".csr");
    const auto ext = folder_ / (stem + ".ext");
    {
        std::ofstream file(ext);
        file << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1";
        for (const auto& name : names) file << ",DNS:" << name;
        file << "\n";
    }
    if (!run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
              out.key.string(), "-out", csr.string(), "-subj", "/CN=" + names.front()}))
        return std::nullopt;
    // -CAcreateserial makes a serial file when none exists yet.
    if (!run({"x509", "-req", "-in", csr.string(), "-CA", caFile().string(), "-CAkey",
              (folder_ / "ca.key").string(), "-CAcreateserial", "-out", out.certificate.string(), "-days",
              "2", "-extfile", ext.string()}))
        return std::nullopt;
    return out;
}

bool TestCertificateAuthority::run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // openssl chatters on stderr; keep the test output readable.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = "cannot start openssl";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A run killed by a signal or exiting non-zero fails, with a reason such as "openssl x509
    // failed".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "openssl " + args.front() + " failed";
        return false;
    }
    return true;
}

std::shared_ptr<TestCertificateAuthority> TestCertificateAuthority::shared() {
    static std::mutex mutex;
    static std::shared_ptr<TestCertificateAuthority> ca;
    // The lock makes concurrent first calls share one CA, kept until the program ends.
    std::lock_guard lock(mutex);
    if (!ca) ca = std::make_shared<TestCertificateAuthority>();
    return ca;
}
