#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// An OpenPGP signing key made at test time by gpg in a private GNUPGHOME inside folder: its public
// keyring (as gpgv reads it) and detached signatures made with it. The key's agent ends with the
// object.
class TestSigningKey {
public:
    enum class Kind {
        Good,
        // A certifying primary key and a signing subkey; the keyring holds the primary key with its
        // revocation, and signatures are made by the subkey as before it.
        Revoked,
        // Made ten days ago, valid for one day; it signs as of then.
        ExpiredKey,
        // A key that never expires, whose signatures were made ten days ago and expired a day later.
        ExpiredSignatures,
        // A certifying primary key made ten days ago with two signing subkeys: one made then and
        // expired a day later, one made now that signs (an ordinary key rotation).
        RotatedSubkey,
        // A certifying primary key and a signing subkey; the keyring holds the subkey with its
        // revocation, and signatures are made by it as before it.
        RevokedSubkey,
        // A certifying primary key that never expires and a signing subkey, both made ten days ago;
        // the subkey expired a day later and signs as of then.
        ExpiredSubkey,
    };

    explicit TestSigningKey(std::filesystem::path folder, std::string_view name = "Signalcast Test",
                            Kind kind = Kind::Good);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // False when gpg could not make the key (see error()).
    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& keyring() const { return keyring_; }

    // Writes a detached binary signature of file to signature.
    bool sign(const std::filesystem::path& file, const std::filesystem::path& signature) const;
    // The detached signature of bytes (empty when signing failed).
    std::string signatureOf(std::string_view bytes) const;

private:
    bool gpg(const std::string& arguments, const std::filesystem::path& home) const;
    bool gpg(const std::string& arguments) const { return gpg(arguments, home_); }
    // Exports the key with its revocation certificate into keyring_, through a home of its own so
    // the signing home keeps a usable key.
    bool exportRevoked();
    // The same with the signing subkey revoked instead: the revocation is made in a copy of the home.
    bool exportRevokedSubkey();
    // The primary key's fingerprint (the name of the revocation certificate gpg left for it).
    std::string fingerprint() const;

    std::filesystem::path folder_;
    std::filesystem::path home_;
    std::filesystem::path keyring_;
    // What signing adds: a faked time of signing and a signature expiry.
    std::string signOptions_;
    std::string error_;
};
