/*
 * Sends the install notice at most once per run file: an empty Global/InstallFlag marks it as due.
 */
#include "net/FirstRunNotice.h"

#include <string>

#include "net/Login.h"
#include "net/WebPaths.h"

namespace ostrel {

bool sendFirstRunNotice(HttpClient& client, std::string_view baseUrl, IniFile& runIni) {
  if (!runIni.value("Global", "InstallFlag", "").empty()) return false;
  ByteBuffer ignored;
  client.httpDownload(webAddress(baseUrl, WebPage::InstallNotice), ignored);
  // Written whether or not the download succeeded, so a failed notice is never retried.
  runIni.setValue("Global", "InstallFlag", std::to_string(kProgramVersion));
  return true;
}

}  // namespace ostrel
