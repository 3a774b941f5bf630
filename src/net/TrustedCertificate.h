#pragma once
// The certificate the client trusts for https:// addresses besides the system's
// authorities: that of a service which made its own (ostrel-server --tls-self-signed),
// named by [Web] CaFile in run.ini. One for the whole process, as every web request of a
// session goes to the same service.
#include <string>

namespace ostrel {

// Empty: the system's authorities only.
void setTrustedCertificateFile(std::string path);
std::string trustedCertificateFile();

// Whether path names a readable file holding at least one PEM certificate.
bool isCertificateFile(const std::string& path);

}  // namespace ostrel
