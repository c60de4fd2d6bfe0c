#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// A certificate authority made at test time with the `openssl` command, in a temporary folder
// removed with the object. It issues server certificates for given host names (and 127.0.0.1).
class TestCertificateAuthority {
public:
    struct ServerCertificate {
        std::filesystem::path certificate;  // PEM
        std::filesystem::path key;          // PEM, unencrypted
    };

    explicit TestCertificateAuthority(std::string commonName = "Signalcast Test CA");
    // False when the openssl command failed (the reason is in error()).
    bool valid() const { return valid_; }
    const std::string& error() const { return error_; }
    // The CA certificate, to trust in a client.
    std::filesystem::path caFile() const { return folder_ / "ca.pem"; }
    // A certificate for names signed by this CA, or nullopt when openssl failed.
    std::optional<ServerCertificate> issue(const std::vector<std::string>& names);

    // One CA shared by the tests of a program (made on first use).
    static std::shared_ptr<TestCertificateAuthority> shared();

private:
    bool run(const std::vector<std::string>& args);

    TempFolder folder_;
    bool valid_ = false;
    std::string error_;
    int issued_ = 0;
};
