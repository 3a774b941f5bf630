#pragma once
// The proxy settings of run.ini (section ProxyInfo), and how they configure the HTTP
// client before every login request.
#include <cstddef>
#include <string>

#include "net/HttpClient.h"
#include "platform/IniFile.h"
#include "platform/SecretBox.h"

namespace ostrel {

// Longest address, user and password the proxy dialog accepts.
inline constexpr std::size_t kProxyFieldLimit = 256;

struct ProxySettings {
  int accessType = 0;  // 0 system settings, 1 no proxy, 3 the proxy below
  int proxyType = 0;   // 1 Socks4, 2 Socks5, 3 HTTP (0 and others shown as HTTP)
  std::string address;
  int port = 0;
  std::string user;
  std::string password;
};

// Missing or unreadable numbers read as 0. A ProxyPassWord that does not unprotect is
// taken as the plain text itself (the form older installations wrote).
ProxySettings loadProxySettings(const IniFile& runIni, const SecretBox& box);

// Writes every key; false, with nothing written, when the password cannot be protected.
bool saveProxySettings(IniFile& runIni, const SecretBox& box, const ProxySettings& settings);

// AccessType 0 or 1 sets that access mode; 3 sets the named proxy, or mode 0 when the
// address is empty; any other value leaves the client as it is.
void applyProxySettings(const ProxySettings& settings, HttpClient& client);

}  // namespace ostrel
