#pragma once
// The one-time install notice sent to the web service at the first start.
#include <string_view>

#include "net/HttpClient.h"
#include "platform/IniFile.h"

namespace ostrel {

// When Global/InstallFlag is empty: fetches the notice address (its answer, failure
// included, is not read) and writes the program version to InstallFlag. True when the
// notice was due.
bool sendFirstRunNotice(HttpClient& client, std::string_view baseUrl, IniFile& runIni);

}  // namespace ostrel
