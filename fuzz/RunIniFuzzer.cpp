// run.ini as the client reads it: the text parsed, the saved credentials, the proxy
// settings and the server list read from it, values set and the text written back. A
// rewrite must keep every value that was not set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "net/LoginSettings.h"
#include "net/ProxySettings.h"
#include "net/ServerList.h"
#include "platform/IniFile.h"
#include "platform/SecretBox.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SecretBox box(fuzz::scratchDataRoot() + "/secret.key");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniFile ini = IniFile::parse(text);

  loadCredentials(ini, box);
  loadProxySettings(ini, box);
  std::vector<LiveServer> servers = readServerList(ini);
  const auto before = ini.value("LiveServer", "0");

  ini.setValue("UserInfo", "Name", "fuzz\r\nuser");
  saveSavePasswordFlag(ini, true);
  if (!servers.empty()) useChosenServer(servers.front(), ini);
  ini.removeKey("ProxyInfo", "ProxyPort");

  // Reading the written text again gives the values as they were set, and the keys
  // nobody set as they were.
  const IniFile again = IniFile::parse(ini.text());
  if (again.value("UserInfo", "Name") != std::optional<std::string>("fuzzuser")) std::abort();
  if (again.value("ProxyInfo", "ProxyPort")) std::abort();
  if (again.value("LiveServer", "0") != before) std::abort();
  return 0;
}
