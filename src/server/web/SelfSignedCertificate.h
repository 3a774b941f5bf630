#pragma once
// The certificate of `ostrel-server --tls-self-signed`: an EC P-256 key and a self-signed
// certificate for the names the web side is reached by, kept in the data folder so that
// clients which trust it once keep trusting it across restarts.
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct TlsFiles {
  std::string certFile;  // PEM certificate, readable by all: clients are given it to trust
  std::string keyFile;   // PEM private key, readable by its owner only
};

// "<dataDir>/tls/web.crt" and "<dataDir>/tls/web.key".
TlsFiles selfSignedFilesIn(const std::string& dataDir);

// The DNS names and IPv4 addresses a certificate for a web side bound to bindAddress is
// made for: localhost, 127.0.0.1, the bound address unless it is every address, and the
// machine's own name.
std::vector<std::string> selfSignedNamesFor(const std::string& bindAddress);

// The pair in dataDir when it loads, matches, covers every name and is valid for more
// than another week; otherwise a new pair replaces it. Nothing, with the reason in
// *error, when the pair can be neither read nor written.
std::optional<TlsFiles> ensureSelfSignedCertificate(const std::string& dataDir, const std::vector<std::string>& names,
                                                    std::string* error = nullptr);

}  // namespace ostrel
