/*
 * Moves proxy settings between run.ini's ProxyInfo section, a ProxySettings value and the HTTP
 * client, mapping the numeric access and proxy types onto the client's configuration.
 */
#include "net/ProxySettings.h"

#include <charconv>

namespace ostrel {
namespace {

constexpr const char* kProxyInfo = "ProxyInfo";
constexpr int kMaxPort = 65535;

int number(const IniFile& runIni, const char* key) {
  const std::string text = runIni.value(kProxyInfo, key, "");
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number. An empty value, trailing text or an out-of-range number gives
  // 0, while a negative number such as "-1" is kept.
  return ec == std::errc{} && end == text.data() + text.size() ? value : 0;
}

}  // namespace

ProxySettings loadProxySettings(const IniFile& runIni, const SecretBox& box) {
  ProxySettings settings;
  settings.accessType = number(runIni, "AccessType");
  settings.proxyType = number(runIni, "ProxyType");
  settings.address = runIni.value(kProxyInfo, "ProxyAddress", "");
  settings.port = number(runIni, "ProxyPort");
  if (settings.port < 0 || settings.port > kMaxPort) settings.port = 0;
  settings.user = runIni.value(kProxyInfo, "ProxyUser", "");
  const std::string stored = runIni.value(kProxyInfo, "ProxyPassWord", "");
  if (!stored.empty()) settings.password = box.unprotect(stored).value_or(stored);
  return settings;
}

bool saveProxySettings(IniFile& runIni, const SecretBox& box, const ProxySettings& settings) {
  std::optional<std::string> password = std::string();
  if (!settings.password.empty()) password = box.protect(settings.password);
  // The password is protected before any key is written, so a failure leaves the section as it
  // was. An empty password is written as empty.
  if (!password) return false;
  runIni.setValue(kProxyInfo, "AccessType", std::to_string(settings.accessType));
  runIni.setValue(kProxyInfo, "ProxyType", std::to_string(settings.proxyType));
  runIni.setValue(kProxyInfo, "ProxyAddress", settings.address);
  runIni.setValue(kProxyInfo, "ProxyPort", std::to_string(settings.port));
  runIni.setValue(kProxyInfo, "ProxyUser", settings.user);
  runIni.setValue(kProxyInfo, "ProxyPassWord", *password);
  return true;
}

void applyProxySettings(const ProxySettings& settings, HttpClient& client) {
  // Starts from the client's current proxy, so fields a case does not set keep their old values.
  HttpProxy proxy = client.proxy();
  switch (settings.accessType) {
    case 0:
    case 1:
      // The number is cast straight to HttpAccessMode, so run.ini's 0 and 1 select that enum's
      // values 0 and 1.
      proxy.accessMode = static_cast<HttpAccessMode>(settings.accessType);
      break;
    case 3:
      if (settings.address.empty()) {
        proxy.accessMode = HttpAccessMode::System;
        break;
      }
      proxy.accessMode = HttpAccessMode::NamedProxy;
      proxy.kind = settings.proxyType == 1   ? HttpProxyKind::Socks4
                   : settings.proxyType == 2 ? HttpProxyKind::Socks5
                                             : HttpProxyKind::Http;
      proxy.address = settings.address;
      // The cast relies on port lying in 0..65535, which loadProxySettings ensures.
      proxy.port = static_cast<std::uint16_t>(settings.port);
      proxy.user = settings.user;
      proxy.password = settings.password;
      break;
    default:
      return;
  }
  client.setProxy(proxy);
}

}  // namespace ostrel
